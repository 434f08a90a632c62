#pragma once
// The state keys of the Displays pane's whole-desktop controls.

#include "model/display/display_choices.hpp"

#include <string_view>

namespace settings::panes::display_keys {

// The module of the Displays pane's warnings.
inline constexpr std::string_view log_module = "settings::panes::display";

inline constexpr std::string_view brightness = "display.brightness";
inline constexpr std::string_view auto_brightness = "display.auto_brightness";
inline constexpr std::string_view night_light = "display.night_light";
inline constexpr std::string_view night_light_temperature = "display.night_light_temperature";
inline constexpr std::string_view scale = "display.scale";
inline constexpr std::string_view apply = "display.apply";
inline constexpr std::string_view keep = "display.keep";
inline constexpr std::string_view revert = "display.revert";

// The fields of the per-output keys.
namespace field {
inline constexpr std::string_view enabled = "enabled";
inline constexpr std::string_view primary = "primary";
inline constexpr std::string_view scale = "scale";
inline constexpr std::string_view mode = "mode";
inline constexpr std::string_view transform = "transform";
inline constexpr std::string_view hdr = "hdr";
inline constexpr std::string_view vrr = "vrr";
inline constexpr std::string_view color_profile = "color_profile";
inline constexpr std::string_view mirror = "mirror";
inline constexpr std::string_view position = "position";
} // namespace field

// The texts the arrangement controls show when nothing is chosen.
inline constexpr std::string_view automatic_position = automatic_output_position;
inline constexpr std::string_view extend_workspace = extend_workspace_choice;
inline constexpr std::string_view mirror_prefix = mirror_choice_prefix;

} // namespace settings::panes::display_keys
