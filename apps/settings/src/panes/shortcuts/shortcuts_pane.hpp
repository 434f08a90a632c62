#pragma once
// The Keyboard Shortcuts pane: a recorder for each of the desktop's shortcuts
// and the Vim-style navigation switch. Each setting has its committed key and
// an edit key (".edit") that the recorder or the switch writes; the pane
// saves a valid edit to the settings store and commits it as a set-setting,
// applies a committed value that another writer changed, and puts back what
// it cannot apply, answering that writer's set-setting failed with the
// reason. A shortcut's ".error" key tells whether its last change was
// refused.

#include "model/shortcuts/shortcut_catalog.hpp"
#include "operations/settings_action.hpp"
#include "panes/frame/pane_frame.hpp"

#include <kavo_actions/action_context.hpp>
#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>
#include <settings_store/shortcuts.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The key of a shortcut's refusal flag.
std::string shortcut_error_key(std::string_view id);

class ShortcutPane final : public PaneFrame {
public:
  // Reads the shortcut and desktop-controls stores.
  ShortcutPane();

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::string_view type_name() const override { return "ShortcutPane"; }
  // Its preferences' line speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_line; }

  // The test seam: the host through which the pane dispatches its
  // set-setting actions.
  const kavo_ui::ActionHost& actions() const { return action_host; }

private:
  // The whole page, built from `config`.
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Why a chord was not taken: a full sentence when it does not parse or
  // another action holds it, or the error of a save that failed.
  struct ChordNotTaken {
    std::string reason;
    bool save_failed = false;
  };

  void seed(kavo_ui::StateDocument& document);
  void sync_navigation(kavo_ui::StateDocument& document);
  void sync_shortcut(kavo_ui::StateDocument& document, const ShortcutEntry& entry);
  // Parses, sets and saves the chord. Whatever is not taken leaves `config`
  // as it was, so the page shows what is stored.
  std::expected<void, ChordNotTaken>
  apply(kavo_ui::StateDocument& document, std::uint8_t action, std::string_view text);
  void dispatch(kavo_ui::StateDocument& document, const SettingsAction& action);
  // What the switch and a shortcut's recorder show for the pane's committed
  // values: what a failed save puts back.
  StoredValue navigation_value() const;
  StoredValue chord_value(const ShortcutEntry& entry) const;
  // The chords and the navigation switch as the settings store holds them,
  // after a write that failed once the pane had taken a value.
  std::vector<StoredValue> values_as_stored() override;

  settings_store::ShortcutConfig config;
  // The display text of each action's committed chord as the pane last
  // committed or accepted it; empty for an action without a chord.
  std::map<std::uint8_t, std::string> bindings;
  bool vim_navigation = false;
  // The last committed navigation value the pane accepted.
  bool vim_navigation_seen = false;
  bool commit_pending = false;
  kavo_ui::ActionHost action_host;
};

} // namespace settings::panes
