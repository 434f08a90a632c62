#pragma once
// The Apps & Files pane: which installed application opens each kind of file
// and link, as the person's own choice. A choice in a kind's dropdown is
// dispatched as a set-setting action; the pane takes what is recorded under
// the kind's key, from its dropdown or from an agent, into the personal
// defaults and saves them. Workspace rules are edited in the workspace tool,
// which the pane only opens.

#include "operations/settings_action.hpp"
#include "panes/frame/pane_frame.hpp"

#include <desktop_policy/defaults.hpp>
#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/widgets/button.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

class PersonalAppsPane final : public PaneFrame {
public:
  // Scans the installed applications and loads the personal defaults once.
  PersonalAppsPane();
  PersonalAppsPane(std::vector<desktop_policy::defaults::AppCandidate> candidates,
                   desktop_policy::defaults::PersonalDefaults defaults);

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::string_view type_name() const override { return "PersonalAppsPane"; }

  // The test seam: the host through which the pane dispatches its
  // set-setting actions, and the choices it holds.
  const kavo_ui::ActionHost& actions() const { return action_host; }
  const desktop_policy::defaults::PersonalDefaults& personal_defaults() const { return defaults; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // The application each offered kind resolves to, as the kind's setting;
  // shown, not stored.
  void publish_resolved(kavo_ui::StateDocument& document);
  // The label the kind's setting holds while nothing else was chosen: the
  // personal choice, else the published resolution.
  std::optional<std::string> unchanged_label(const desktop_policy::defaults::ResourceKind& kind) const;
  // Takes what is recorded for the kind; whether the personal choice changed.
  bool take_kind(kavo_ui::StateDocument& document, const desktop_policy::defaults::ResourceKind& kind);
  // The label the kind's row shows: the personal choice, else the first
  // candidate; none for a kind no candidate opens.
  std::optional<std::string> shown_label(const desktop_policy::defaults::ResourceKind& kind) const;
  // The label of the personal choice when a candidate of the kind has its id.
  std::optional<std::string> personal_label(const desktop_policy::defaults::ResourceKind& kind) const;
  // The kind's row as the personal choices hold it: their label, else the
  // published resolution, else an empty text and the dropdown's placeholder.
  StoredValue stored_row(const desktop_policy::defaults::ResourceKind& kind) const;
  void dispatch(kavo_ui::StateDocument& document, const SettingsAction& action);
  // Writes the personal choices; when that fails, `stored_defaults` come
  // back, and with them the rows they change.
  void save(kavo_ui::StateDocument& document, desktop_policy::defaults::PersonalDefaults stored_defaults);
  // Puts `stored_defaults` in place of the personal choices; the rows of the
  // kinds whose choice that changes, as stored.
  std::vector<StoredValue> restore(desktop_policy::defaults::PersonalDefaults stored_defaults);
  // The choices as default-apps.json holds them, after a write that failed
  // once the pane had taken them.
  std::vector<StoredValue> values_as_stored() override;

  std::vector<desktop_policy::defaults::AppCandidate> candidates;
  std::vector<desktop_policy::defaults::ResourceKind> kinds;
  kavo_ui::ActionHost action_host;
  desktop_policy::defaults::PersonalDefaults defaults;
  // The label published for each kind's setting key when the pane opened.
  std::map<std::string, std::string, std::less<>> published;
  // The key of the kind whose change the status line speaks of: the line
  // shows in that row, where the person chose.
  std::optional<std::string> line_kind;
  bool interacted = false;
};

inline constexpr std::string_view app_rules_opened = "Opened the workspace app rules.";
inline constexpr std::string_view app_rules_not_opened = "Could not open the workspace app rules: ";

// Opens the workspace settings tool on the current workspace's app rules and
// says app_rules_opened; fails with app_rules_not_opened and the tool
// opener's error.
kavo_ui::DeedOutcome open_workspace_app_rules();

} // namespace settings::panes
