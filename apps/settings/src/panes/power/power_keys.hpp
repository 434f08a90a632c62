/*
 * Ties the pane's sync, which writes the controls' values into the state document, to its
 * handlers, which read them back under the same names.
 */
#pragma once
// The state keys of the Power pane's controls.

#include <string_view>

namespace settings::panes::power_keys {

// The module of the Power pane's warnings.
inline constexpr std::string_view log_module = "settings::panes::power";

inline constexpr std::string_view profile = "power.profile";
inline constexpr std::string_view auto_suspend = "power.auto_suspend";
inline constexpr std::string_view suspend = "power.suspend";
inline constexpr std::string_view blank = "power.blank";
inline constexpr std::string_view lock = "power.lock";
// The three per-profile keys are paired with their preference members in two tables, suspend_rows
// and suspend_keys, which have to change together.
inline constexpr std::string_view saver_suspend = "power.profile_idle.saver";
inline constexpr std::string_view balanced_suspend = "power.profile_idle.balanced";
inline constexpr std::string_view performance_suspend = "power.profile_idle.performance";
inline constexpr std::string_view lid = "power.lid";
inline constexpr std::string_view power_key = "power.power_key";
inline constexpr std::string_view critical = "power.critical";
// Left unset by seed and write_back where the hardware has no readable charge control.
inline constexpr std::string_view charge_limit = "power.charge_limit";

} // namespace settings::panes::power_keys
