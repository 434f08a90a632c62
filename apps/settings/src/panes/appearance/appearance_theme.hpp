#pragma once
// The look the Appearance pane holds: the toolkit theme of a name, the theme
// its record resolves to, and the percent texts of its scales.

#include "prefs/preference_records.hpp"

#include <kavo_ui/theme.hpp>

#include <string>
#include <string_view>

namespace settings::panes {

// A "custom:" name is the configured theme; a name the toolkit does not know
// is the dark theme.
kavo_ui::Theme theme_by_name(std::string_view name);
// The look the pane shows as applied: the high-contrast theme in place of the
// chosen one when that is on, with both scales and the motion flag.
kavo_ui::Theme resolved_theme(const AppearancePrefs& prefs);

// "110%" for 1.1: the factor of the theme (an f32) as a whole percent.
std::string percent_text(float factor);

} // namespace settings::panes
