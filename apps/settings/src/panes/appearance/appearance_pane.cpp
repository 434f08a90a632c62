/*
 * Loads the appearance preferences at construction and answers the theme query from them. An event
 * that changes the context sets `commit_pending`, which the next commit_context call consumes.
 */
#include "panes/appearance/appearance_pane.hpp"
#include "panes/appearance/make_appearance_pane.hpp"

#include "panes/appearance/appearance_theme.hpp"

#include "actions/action_contexts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event.hpp>

#include <utility>

namespace settings::panes {

// `stored` is copied from `prefs`, so `prefs` has to stay declared before it.
AppearancePane::AppearancePane() : prefs(SettingsPrefs::load().appearance), stored(prefs) {
}

void AppearancePane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  // The context may arrive already changed; just a change made while the frame handles this event
  // counts.
  const bool changed_before = context.is_changed();
  PaneFrame::handle_event(event, context);
  if (!changed_before && context.is_changed()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> AppearancePane::commit_context() {
  // Reading the flag clears it, so one change is reported once. The page is asked when the flag
  // was not set.
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, appearance_preference_pane);
}

// Reads `prefs`, not `stored`, so the look follows values not yet saved.
std::optional<kavo_ui::ThemeOverride> AppearancePane::theme_override() const {
  kavo_ui::ThemeOverride look;
  look.theme = std::make_shared<const kavo_ui::Theme>(theme_by_name(prefs.theme));
  look.text_scale = static_cast<float>(prefs.text_scale);
  look.ui_scale = static_cast<float>(prefs.ui_scale);
  look.high_contrast = prefs.high_contrast;
  look.reduce_motion = prefs.reduce_motion;
  return look;
}

std::unique_ptr<kavo_ui::Widget> make_appearance_pane(const PaneCells&) {
  return std::make_unique<AppearancePane>();
}

} // namespace settings::panes
