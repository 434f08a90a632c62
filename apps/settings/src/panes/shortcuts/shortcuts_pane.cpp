/*
 * Loads the pane's starting values from the settings store and reports when a commit is due. An
 * event that the frame handles leaves a flag, which commit_context clears; only without that flag
 * is the page itself asked.
 */
#include "panes/shortcuts/shortcuts_pane.hpp"
#include "panes/shortcuts/make_shortcuts_pane.hpp"

#include "actions/action_contexts.hpp"
#include "actions/setting_dispatch.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <utility>

namespace settings::panes {

std::string shortcut_error_key(std::string_view id) {
  return std::string(id) + ".error";
}

ShortcutPane::ShortcutPane()
    : config(settings_store::ShortcutConfig::load()),
      vim_navigation(settings_store::DesktopControlsConfig::load().vim_navigation),
      vim_navigation_seen(vim_navigation) {
  // Only actions with a chord get an entry here; seed adds the others as empty text.
  for (const auto& [action, chord] : config.bindings) {
    bindings[action] = chord.display();
  }
}

void ShortcutPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  // An event that arrives already handled is no edit of this pane, so only the step from unhandled
  // to handled counts.
  if (!handled_before && context.is_handled()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> ShortcutPane::commit_context() {
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, keyboard_shortcuts_preference_pane);
}

void ShortcutPane::dispatch(kavo_ui::StateDocument& document, const SettingsAction& action) {
  dispatch_setting_action(action_host, document, action);
}

std::unique_ptr<kavo_ui::Widget> make_shortcuts_pane(const PaneCells&) {
  return kavo_ui::boxed(ShortcutPane());
}

} // namespace settings::panes
