#pragma once
// The choices of the acceleration profile and the compose key: the label
// people pick and the value stored in the input preferences.

#include <array>
#include <optional>
#include <string_view>

namespace settings {

struct InputChoice {
  std::string_view label;
  // None: the choice stores nothing (no compose key).
  std::optional<std::string_view> stored;
};

inline constexpr std::array<InputChoice, 2> acceleration_profile_choices{{
    {"Adaptive", "adaptive"},
    {"Flat", "flat"},
}};

inline constexpr std::array<InputChoice, 6> compose_key_choices{{
    {"Disabled", std::nullopt},
    {"Right Alt", "ralt"},
    {"Menu", "menu"},
    {"Caps Lock", "caps"},
    {"Right Super", "rwin"},
    {"Left Super", "lwin"},
}};

} // namespace settings
