#pragma once
// The Appearance pane: theme, UI scale, text size, high contrast and reduced
// motion, the "appearance" section of settings.json that the compositor and
// every Kavo app read. Each control keeps its pending edit under its key and
// ".edit"; the pane sends an edit as SetSetting, takes a value set from
// outside, writes its record, and answers the runtime's theme query with the
// look it holds.

#include "actions/pending_edits.hpp"
#include "model/appearance/appearance_choices.hpp"
#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_actions/action_context.hpp>
#include <kavo_ui/action_host.hpp>
#include <kavo_ui/records.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/theme.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The committed keys; each control's pending edit lives under the key and ".edit".
inline constexpr std::string_view appearance_theme_key = "appearance.theme";
inline constexpr std::string_view appearance_text_size_key = "appearance.text_size";
inline constexpr std::string_view appearance_ui_scale_key = "appearance.ui_scale";
inline constexpr std::string_view appearance_high_contrast_key = "appearance.high_contrast";
inline constexpr std::string_view appearance_reduce_motion_key = "appearance.reduce_motion";

class AppearancePane final : public PaneFrame {
public:
  // Reads the appearance section of settings.json.
  AppearancePane();

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::string_view type_name() const override { return "AppearancePane"; }
  // Its preferences' line speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_line; }
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::optional<kavo_ui::ThemeOverride> theme_override() const override;

  // The test seam: the host through which the pane dispatches its
  // set-setting actions.
  const kavo_ui::ActionHost& actions() const { return host; }

private:
  // The whole page, built from `prefs`.
  std::unique_ptr<kavo_ui::Widget> view() const override;

  void seed(kavo_ui::StateDocument& document);
  // Steps of the sync, each answering whether its control reported an edit.
  bool reconcile_theme(kavo_ui::StateDocument& document, kavo_ui::ObjId object);
  bool reconcile_text_size(kavo_ui::StateDocument& document, kavo_ui::ObjId object);
  bool reconcile_ui_scale(kavo_ui::StateDocument& document, kavo_ui::ObjId object);
  bool reconcile_flags(kavo_ui::StateDocument& document, kavo_ui::ObjId object);
  // Writes the record; when that fails, the stored look comes back on the
  // page and under every control's keys.
  void save(kavo_ui::StateDocument& document);
  // Every control's value as `prefs` holds it.
  std::vector<StoredValue> shown_values() const;
  std::vector<StoredValue> values_as_stored() override;

  AppearancePrefs prefs;
  // The record as last loaded or saved: a pass writes settings.json only when
  // `prefs` differs from it, so a value the pane never takes (a theme outside
  // the list) does not rewrite the file at every frame.
  AppearancePrefs stored;
  kavo_ui::ActionHost host;
  bool needs_seed = true;
  bool commit_pending = false;
};

} // namespace settings::panes
