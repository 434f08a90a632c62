#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

struct MuteChoice {
  std::string_view label;
  std::int64_t seconds;
};

// The mute durations an application can be given, in the order they are offered.
inline constexpr std::array<MuteChoice, 4> MUTE_CHOICES = {{
    {"Not muted", 0},
    {"For 1 hour", 3600},
    {"For 8 hours", 28800},
    {"For 24 hours", 86400},
}};

// The mute label of an application muted until `muted_until` (Unix seconds), seen at `now`:
// the shortest offered duration that still covers the time left. A time in the past is not muted.
inline std::string_view mute_duration_label(std::optional<std::int64_t> muted_until, std::int64_t now) {
  if (!muted_until || *muted_until <= now) {
    return MUTE_CHOICES[0].label;
  }
  // The later time is the larger, so the unsigned difference is exact even across the whole range.
  const auto remaining = static_cast<std::uint64_t>(*muted_until) - static_cast<std::uint64_t>(now);
  if (remaining <= static_cast<std::uint64_t>(MUTE_CHOICES[1].seconds)) {
    return MUTE_CHOICES[1].label;
  }
  if (remaining <= static_cast<std::uint64_t>(MUTE_CHOICES[2].seconds)) {
    return MUTE_CHOICES[2].label;
  }
  return MUTE_CHOICES[3].label;
}

} // namespace settings
