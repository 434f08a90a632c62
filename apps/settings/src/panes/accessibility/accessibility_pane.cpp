/*
 * Loads the stored appearance and accessibility settings when the pane is made, then tracks
 * whether there is something to commit. handle_event marks a change, and commit_context consumes
 * the mark and passes the result on as an action context.
 */
#include "panes/accessibility/accessibility_pane.hpp"
#include "panes/accessibility/make_accessibility_pane.hpp"

#include "actions/action_contexts.hpp"
#include "model/accessibility/assistive_tools.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <utility>

namespace settings::panes {

AccessibilityPane::AccessibilityPane() : search_path(process_search_path()) {
  // One load supplies both parts, so they come from the same stored state.
  auto stored = SettingsPrefs::load();
  appearance = stored.appearance;
  prefs = stored.accessibility;
}

void AccessibilityPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool changed_before = context.is_changed();
  PaneFrame::handle_event(event, context);
  // The context may already be marked as changed when the event arrives, so only a change made
  // during this call counts.
  if (!changed_before && context.is_changed()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> AccessibilityPane::commit_context() {
  // Reading and clearing in one step makes a mark count for one commit only.
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    // Asked only when no event left a mark; page() can be null, which counts as nothing to commit.
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, accessibility_preference_pane);
}

std::unique_ptr<kavo_ui::Widget> make_accessibility_pane(const PaneCells&) {
  return kavo_ui::boxed(AccessibilityPane());
}

} // namespace settings::panes
