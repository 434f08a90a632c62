/*
 * Connects the region page to the frame's events, the commit step and the action host.
 */
#include "panes/region/region_pane.hpp"
#include "panes/region/make_region_pane.hpp"

#include "actions/action_contexts.hpp"
#include "actions/setting_dispatch.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <utility>

namespace settings::panes {

// The member locale is declared before stored, so it is ready to be copied.
RegionPane::RegionPane() : locale(load_locale().value_or(Locale{})), stored(locale) {
}

void RegionPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  // Only an event that the frame itself handled counts as interaction, not one that arrived
  // already handled.
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    interacted = true;
  }
}

std::optional<kavo_actions::ActionContext> RegionPane::commit_context() {
  // The exchange comes first so that the flag is always cleared, even when the page needs no
  // commit.
  const bool pending = std::exchange(interacted, false) || (page() != nullptr && page()->needs_commit());
  return preference_pane_context(pending, region_preference_pane);
}

void RegionPane::dispatch(kavo_ui::StateDocument& document, const SettingsAction& action) {
  dispatch_setting_action(action_host, document, action);
}

std::unique_ptr<kavo_ui::Widget> make_region_pane(const PaneCells&) {
  return kavo_ui::boxed(RegionPane());
}

} // namespace settings::panes
