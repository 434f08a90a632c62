/*
 * Sets the pane up from a sorted list of applications and the personal defaults, and works out the
 * label each kind's row shows. Input that the page handles is remembered until the commit context
 * is next asked for. The workspace rules are left to another tool, which is only launched from
 * here.
 */
#include "panes/default_apps/default_apps_pane.hpp"
#include "panes/default_apps/make_default_apps_pane.hpp"

#include "actions/action_contexts.hpp"
#include "actions/setting_dispatch.hpp"
#include "pane_lists/default_app_candidates.hpp"
#include "pane_lists/list_orders.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>
#include <os_actions/tool_intent.hpp>

#include <algorithm>
#include <utility>

namespace settings::panes {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::PersonalDefaults;
using desktop_policy::defaults::ResourceKind;

PersonalAppsPane::PersonalAppsPane() : PersonalAppsPane(installed_app_candidates(), PersonalDefaults::load()) {
}

PersonalAppsPane::PersonalAppsPane(std::vector<AppCandidate> candidates, PersonalDefaults defaults)
    : candidates(std::move(candidates)), defaults(std::move(defaults)) {
  // The resolution falls back to the first candidate that opens a kind.
  std::ranges::stable_sort(this->candidates, app_candidate_order);
  // `this->` is needed: the parameter of the same name has already been moved from.
  kinds = offered_resource_kinds(this->candidates);
}

void PersonalAppsPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  // Comparing before and after marks only events that were handled within this call, not those
  // that arrived already handled.
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    interacted = true;
  }
}

std::optional<kavo_actions::ActionContext> PersonalAppsPane::commit_context() {
  // The exchange stands first so that the flag is cleared at every call; behind the `||` it would
  // survive whenever the page needs a commit, and be reported a second time.
  const bool pending = std::exchange(interacted, false) || (page() != nullptr && page()->needs_commit());
  return preference_pane_context(pending, default_apps_preference_pane);
}

void PersonalAppsPane::dispatch(kavo_ui::StateDocument& document, const SettingsAction& action) {
  dispatch_setting_action(action_host, document, action);
}

// Empty both when nothing was chosen and when the chosen id belongs to no candidate of the kind,
// so callers fall back in either case.
std::optional<std::string> PersonalAppsPane::personal_label(const ResourceKind& kind) const {
  const auto chosen = defaults.choice(kind);
  if (!chosen) {
    return std::nullopt;
  }
  for (const auto* candidate : candidates_for_kind(candidates, kind)) {
    if (candidate->id == *chosen) {
      return app_candidate_label(*candidate);
    }
  }
  return std::nullopt;
}

std::optional<std::string> PersonalAppsPane::shown_label(const ResourceKind& kind) const {
  if (auto personal = personal_label(kind)) {
    return personal;
  }
  const auto handling = candidates_for_kind(candidates, kind);
  if (handling.empty()) {
    return std::nullopt;
  }
  return app_candidate_label(*handling.front());
}

kavo_ui::DeedOutcome open_workspace_app_rules() {
  // The opener's error goes both to the log and into the returned text.
  if (auto opened = os_actions::tool_intent::open_tool(os_actions::tool_intent::workspace_app_rules()); !opened) {
    logging::warn("settings::panes::default_apps",
                  "failed to open the workspace app rules",
                  {{"op", "open_workspace_app_rules"}, {"error", opened.error()}});
    return std::unexpected(std::string(app_rules_not_opened) + opened.error());
  }
  return std::string(app_rules_opened);
}

std::unique_ptr<kavo_ui::Widget> make_default_apps_pane(const PaneCells&) {
  return kavo_ui::boxed(PersonalAppsPane());
}

} // namespace settings::panes
