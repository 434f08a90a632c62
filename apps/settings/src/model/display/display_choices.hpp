#pragma once
// The choices of the Displays section: desktop and output scales, Night Light
// warmth, rotations and the colour-profile default.

#include "model/scale_choice.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace settings {

// The desktop scale and every output's scale.
inline constexpr std::array<ScaleChoice, 5> scale_choices = {{
    {"100%", 1.0},
    {"125%", 1.25},
    {"150%", 1.5},
    {"175%", 1.75},
    {"200%", 2.0},
}};

struct WarmthChoice {
  std::string_view label;
  std::uint32_t kelvin = 0;
};

inline constexpr std::array<WarmthChoice, 3> night_light_warmth_choices = {{
    {"Subtle · 4500 K", 4500},
    {"Warm · 3700 K", 3700},
    {"Very warm · 2800 K", 2800},
}};

// Indexed by `OutputTransform`: normal, rotate90, rotate180, rotate270.
inline constexpr std::array<std::string_view, 4> transform_labels = {
    "Landscape", "Portrait right", "Upside down", "Portrait left"};

// The arrangement choices: an output placed by the compositor, or beside
// another ("Left of {name}"), and extended or mirroring another ("Mirror {name}").
inline constexpr std::string_view automatic_output_position = "Automatic";
inline constexpr std::array<std::string_view, 4> output_position_directions = {"Left", "Right", "Above", "Below"};
inline constexpr std::string_view output_position_joint = " of ";
inline constexpr std::string_view extend_workspace_choice = "Extend workspace";
inline constexpr std::string_view mirror_choice_prefix = "Mirror ";

// The colour-profile choice that leaves the output on the system's profile.
inline constexpr std::string_view system_default_color_profile = "System default";

} // namespace settings
