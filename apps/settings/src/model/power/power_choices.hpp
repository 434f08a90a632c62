#pragma once
// The choices of the Power section: profiles, idle timeouts and button actions.

#include <array>
#include <cstdint>
#include <string_view>

namespace settings {

// Indexed by the platform's power profile value (0 saver, 1 balanced, 2 performance).
inline constexpr std::array<std::string_view, 3> power_profile_labels = {"Power Saver", "Balanced", "Performance"};

// A timeout choice; 0 minutes means never.
struct TimeoutChoice {
  std::string_view label;
  std::uint32_t minutes = 0;
};

// The screen blank and automatic lock timeouts.
inline constexpr std::array<TimeoutChoice, 6> lock_and_blank_timeouts = {{
    {"1 minute", 1},
    {"5 minutes", 5},
    {"10 minutes", 10},
    {"15 minutes", 15},
    {"30 minutes", 30},
    {"Never", 0},
}};

// The default suspend timeout and each profile's own.
inline constexpr std::array<TimeoutChoice, 7> suspend_timeouts = {{
    {"5 minutes", 5},
    {"10 minutes", 10},
    {"15 minutes", 15},
    {"30 minutes", 30},
    {"45 minutes", 45},
    {"1 hour", 60},
    {"Never", 0},
}};

// The profile words of the suspend timeouts: the default one, then one per power profile.
inline constexpr std::array<std::string_view, 4> suspend_timeout_profiles = {
    "default", "saver", "balanced", "performance"};

// The lid, power-key and critical-battery actions, in the order suspend, lock, ignore.
inline constexpr std::array<std::string_view, 3> power_action_labels = {"Suspend", "Lock screen", "Do nothing"};

} // namespace settings
