/*
 * Turns a stored appearance record into the toolkit theme to draw, putting both scales and the
 * motion flag on whichever base theme was picked.
 */
#include "panes/appearance/appearance_theme.hpp"

#include "model/appearance/appearance_choices.hpp"
#include "text/percent.hpp"

namespace settings::panes {

kavo_ui::Theme theme_by_name(std::string_view name) {
  if (name.starts_with(custom_theme_prefix)) {
    return kavo_ui::Theme::configured();
  }
  return kavo_ui::Theme::named(name).value_or(kavo_ui::Theme::dark());
}

kavo_ui::Theme resolved_theme(const AppearancePrefs& prefs) {
  // The stored name is not read while high contrast is on; it stays in the record unchanged.
  kavo_ui::Theme theme = prefs.high_contrast ? kavo_ui::Theme::high_contrast() : theme_by_name(prefs.theme);
  theme = theme.with_ui_scale(static_cast<float>(prefs.ui_scale)).with_text_scale(static_cast<float>(prefs.text_scale));
  theme.reduced_motion = prefs.reduce_motion;
  return theme;
}

std::string percent_text(float factor) {
  return std::to_string(whole_percent(factor)) + "%";
}

} // namespace settings::panes
