#pragma once
// The focus schedule's choice tables and the labels the page and the published tree show.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace settings {

struct FocusTimeChoice {
  std::string_view label;
  std::uint16_t minute; // after local midnight
};

struct FocusDayChoice {
  std::string_view label;
  std::uint8_t weekdays; // bit 0 Monday … bit 6 Sunday
};

inline constexpr std::array<FocusTimeChoice, 9> FOCUS_TIME_CHOICES = {{
    {"18:00", 1080},
    {"20:00", 1200},
    {"22:00", 1320},
    {"23:00", 1380},
    {"00:00", 0},
    {"06:00", 360},
    {"07:00", 420},
    {"08:00", 480},
    {"09:00", 540},
}};

inline constexpr std::array<FocusDayChoice, 3> FOCUS_DAY_CHOICES = {{
    {"Every day", 0},
    {"Weekdays", 31},
    {"Weekends", 96},
}};

// Whole seconds of the system clock since the Unix epoch; 0 before the epoch.
inline std::int64_t unix_time_secs() {
  const auto since =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return std::max<std::int64_t>(since.count(), 0);
}

// The nearest offered time; distances are not taken around midnight, and on a tie the earlier
// table entry wins. A minute past the day counts as the day's last minute.
inline std::string_view focus_time_label(std::uint32_t minute) {
  const int wanted = static_cast<int>(std::min<std::uint32_t>(minute, 1439));
  const FocusTimeChoice* best = FOCUS_TIME_CHOICES.data();
  for (const auto& choice : FOCUS_TIME_CHOICES) {
    const auto distance = [wanted](const FocusTimeChoice& c) { return std::abs(wanted - int{c.minute}); };
    if (distance(choice) < distance(*best)) {
      best = &choice;
    }
  }
  return best->label;
}

inline std::optional<std::uint16_t> focus_time_minutes(std::string_view label) {
  for (const auto& choice : FOCUS_TIME_CHOICES) {
    if (choice.label == label) {
      return choice.minute;
    }
  }
  return std::nullopt;
}

inline std::optional<std::uint8_t> focus_days_bits(std::string_view label) {
  for (const auto& choice : FOCUS_DAY_CHOICES) {
    if (choice.label == label) {
      return choice.weekdays;
    }
  }
  return std::nullopt;
}

// Any set of days the table does not offer reads as every day.
inline std::string_view focus_days_label(std::uint32_t weekdays) {
  for (const auto& choice : FOCUS_DAY_CHOICES) {
    if (choice.weekdays == weekdays) {
      return choice.label;
    }
  }
  return FOCUS_DAY_CHOICES[0].label;
}

} // namespace settings
