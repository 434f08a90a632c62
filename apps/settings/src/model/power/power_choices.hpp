#pragma once
// The choices of the Power section: profiles, idle timeouts and button actions.

#include "prefs/preference_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The label of the first row with the minutes, or the fallback for minutes
// the table does not offer.
template <std::size_t N>
std::string_view
timeout_label(const std::array<TimeoutChoice, N>& table, std::uint32_t minutes, std::string_view fallback) {
  auto found = std::ranges::find(table, minutes, &TimeoutChoice::minutes);
  return found == table.end() ? fallback : found->label;
}

inline std::string_view lock_timeout_label(std::uint32_t minutes) {
  return timeout_label(lock_and_blank_timeouts, minutes, "5 minutes");
}
inline std::string_view blank_timeout_label(std::uint32_t minutes) {
  return timeout_label(lock_and_blank_timeouts, minutes, "10 minutes");
}
inline std::string_view suspend_timeout_label(std::uint32_t minutes) {
  return timeout_label(suspend_timeouts, minutes, "15 minutes");
}

// The minutes of a label, matched exactly; none for a label the table lacks.
template <std::size_t N>
std::optional<std::uint32_t> timeout_minutes(const std::array<TimeoutChoice, N>& table, std::string_view label) {
  auto found = std::ranges::find(table, label, &TimeoutChoice::label);
  return found == table.end() ? std::nullopt : std::optional(found->minutes);
}

inline std::optional<std::uint32_t> suspend_minutes_for_label(std::string_view label) {
  return timeout_minutes(suspend_timeouts, label);
}

// The labels of a table in its order: a dropdown's or an action's options.
template <std::size_t N> std::vector<std::string> timeout_labels(const std::array<TimeoutChoice, N>& table) {
  std::vector<std::string> labels;
  for (const auto& row : table) {
    labels.emplace_back(row.label);
  }
  return labels;
}

inline std::string_view power_action_label(PowerAction action) {
  return power_action_labels.at(static_cast<std::size_t>(action));
}

// The action of a label, matched exactly.
inline std::optional<PowerAction> parse_power_action(std::string_view label) {
  auto found = std::ranges::find(power_action_labels, label);
  if (found == power_action_labels.end()) {
    return std::nullopt;
  }
  return static_cast<PowerAction>(found - power_action_labels.begin());
}

} // namespace settings
