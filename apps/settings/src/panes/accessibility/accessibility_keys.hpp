/*
 * Defines the key texts as compile-time constants, so that code can name a control without
 * repeating a literal. They are inline, so every source file that includes them shares one
 * definition of each.
 */
#pragma once
// The state keys of the Accessibility controls: each control's id, and the
// settings key its published action writes.

#include <array>
#include <string_view>

namespace settings::panes::a11y_keys {

// The text itself is the key: after a change here, anything that still holds the old text no
// longer matches.
inline constexpr std::string_view high_contrast = "a11y.high_contrast";
inline constexpr std::string_view reduce_motion = "a11y.reduce_motion";
inline constexpr std::string_view large_cursor = "a11y.large_cursor";
inline constexpr std::string_view sticky_keys = "a11y.sticky_keys";
inline constexpr std::string_view slow_keys = "a11y.slow_keys";
inline constexpr std::string_view on_screen_keyboard = "a11y.on_screen_keyboard";
inline constexpr std::string_view visual_alerts = "a11y.visual_alerts";
inline constexpr std::string_view screen_reader = "a11y.screen_reader";
inline constexpr std::string_view cursor_crosshair = "a11y.cursor_crosshair";
inline constexpr std::string_view thick_text_caret = "a11y.thick_text_caret";
inline constexpr std::string_view switch_control = "a11y.switch_control";

// As in the group above, each constant's name is its text without the "a11y." prefix. Keep the
// texts distinct, since two equal ones could not be told apart as keys.
inline constexpr std::string_view text_size = "a11y.text_size";
inline constexpr std::string_view cursor_size = "a11y.cursor_size";
inline constexpr std::string_view color_filter = "a11y.color_filter";
inline constexpr std::string_view magnifier = "a11y.magnifier";
inline constexpr std::string_view switch_keys = "a11y.switch_keys";
inline constexpr std::string_view switch_scan = "a11y.switch_scan";
inline constexpr std::string_view reader_rate = "a11y.reader_rate";
inline constexpr std::string_view reader_voice = "a11y.reader_voice";

} // namespace settings::panes::a11y_keys
