#include "panes/appearance/appearance_pane.hpp"

#include "actions/action_contexts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event.hpp>

#include <array>
#include <cstdio>
#include <utility>

namespace settings::panes {

kavo_ui::Theme theme_by_name(std::string_view name) {
  if (name.starts_with(custom_theme_prefix)) {
    return kavo_ui::Theme::configured();
  }
  return kavo_ui::Theme::named(name).value_or(kavo_ui::Theme::dark());
}

kavo_ui::Theme resolved_theme(const AppearancePrefs& prefs) {
  kavo_ui::Theme theme = prefs.high_contrast ? kavo_ui::Theme::high_contrast() : theme_by_name(prefs.theme);
  theme = theme.with_ui_scale(static_cast<float>(prefs.ui_scale)).with_text_scale(static_cast<float>(prefs.text_scale));
  theme.reduced_motion = prefs.reduce_motion;
  return theme;
}

// printf rounds the exact binary value, so 1.1f (110.0000024 once widened)
// still reads "110%".
std::string percent_text(float factor) {
  std::array<char, 64> buffer{};
  int written = std::snprintf(buffer.data(), buffer.size(), "%.0f%%", static_cast<double>(factor) * 100.0);
  return written > 0 ? std::string(buffer.data()) : std::string();
}

AppearancePane::AppearancePane() : prefs(SettingsPrefs::load().appearance), stored(prefs) {
}

void AppearancePane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool changed_before = context.is_changed();
  PaneFrame::handle_event(event, context);
  if (!changed_before && context.is_changed()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> AppearancePane::commit_context() {
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, appearance_preference_pane);
}

std::optional<kavo_ui::ThemeOverride> AppearancePane::theme_override() const {
  kavo_ui::ThemeOverride look;
  look.theme = std::make_shared<const kavo_ui::Theme>(theme_by_name(prefs.theme));
  look.text_scale = static_cast<float>(prefs.text_scale);
  look.ui_scale = static_cast<float>(prefs.ui_scale);
  look.high_contrast = prefs.high_contrast;
  look.reduce_motion = prefs.reduce_motion;
  return look;
}

} // namespace settings::panes
