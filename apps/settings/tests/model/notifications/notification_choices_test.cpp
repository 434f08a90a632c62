/*
 * Checks the labels for focus hours, focus days and the time left on a mute. Stored numbers may be
 * out of range or off the table and still need a label, whereas labels turn back into numbers only
 * when the text is exact. The mute cases pass the current time in as an argument, so they do not
 * depend on the clock.
 */
#include "model/notifications/focus_choices.hpp"
#include "model/notifications/mute_label.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace settings {
namespace {

TEST(FocusChoices, TimeLabelTakesTheNearestEntryWithoutWrappingMidnight) {
  // Minute 1260 is 60 away from both 1200 and 1320, and 1290 is nearer 1320. Minute 1439 is one
  // minute before midnight but 59 after 23:00, and still shows "23:00" because distance does not
  // wrap around. Values past the end of the day, such as 2000, get the last entry.
  const std::vector<std::pair<std::uint32_t, std::string_view>> cases = {
      {1260, "20:00"}, // a tie between 20:00 and 22:00: the earlier entry
      {1290, "22:00"},
      {30, "00:00"},
      {200, "06:00"}, // nearer 06:00 than 00:00; 23:00 is not measured across midnight
      {1439, "23:00"},
      {2000, "23:00"},
      {65535, "23:00"},
      {420, "07:00"},
  };
  for (const auto& [minute, label] : cases) {
    EXPECT_EQ(focus_time_label(minute), label) << minute;
  }
}

TEST(FocusChoices, LabelsTurnBackIntoValuesOnlyOnAnExactMatch) {
  EXPECT_EQ(focus_time_minutes("07:00"), 420);
  EXPECT_EQ(focus_time_minutes("00:00"), 0);
  EXPECT_EQ(focus_time_minutes("7:00"), std::nullopt);
  EXPECT_EQ(focus_time_minutes("07:00 "), std::nullopt);
  EXPECT_EQ(focus_days_bits("Weekends"), 96);
  EXPECT_EQ(focus_days_bits("weekends"), std::nullopt);
}

TEST(FocusChoices, DayLabelNamesOnlyTheOfferedSets) {
  // The value has one bit per day: 31 is the five low bits, 96 is 32 + 64, and 127 is all seven. A
  // set that is not offered, such as 5, shows the same label as 0.
  const std::vector<std::pair<std::uint32_t, std::string_view>> cases = {
      {0, "Every day"},
      {127, "Every day"},
      {31, "Weekdays"},
      {96, "Weekends"},
      {5, "Every day"},
  };
  for (const auto& [bits, label] : cases) {
    EXPECT_EQ(focus_days_label(bits), label) << bits;
  }
}

TEST(MuteLabel, LabelsTheTimeLeftWithSignedTimes) {
  constexpr std::int64_t now = 1'700'000'000;
  constexpr auto largest = std::numeric_limits<std::int64_t>::max();
  constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::optional<std::int64_t> until;
    std::int64_t now;
    std::string_view label;
  };
  // The time left is rounded up to an offered span: 1 second gives 1 hour, 3601 gives 8 hours and
  // 28801 gives 24, which is also the cap. A mute ending right now is over. For largest and
  // smallest, a plain signed subtraction would overflow, which is undefined behaviour, so the
  // order has to be settled without it.
  const std::vector<Case> cases = {
      {now, now, "Not muted"},
      {now + 1, now, "For 1 hour"},
      {now + 3601, now, "For 8 hours"},
      {now + 28801, now, "For 24 hours"},
      {now + 7 * 86400, now, "For 24 hours"},
      {now - 10, now, "Not muted"},
      {-5, now, "Not muted"},
      {std::nullopt, now, "Not muted"},
      {largest, smallest, "For 24 hours"}, // the difference passes the signed range
      {smallest + 1, smallest, "For 1 hour"},
  };
  for (const auto& c : cases) {
    // An absent end is printed as 0 in the failure text, since there is no value to dereference.
    EXPECT_EQ(mute_duration_label(c.until, c.now), c.label) << (c.until ? *c.until : 0) << " at " << c.now;
  }
}

TEST(UnixTimeSecs, IsAPositiveCount) {
  EXPECT_GT(unix_time_secs(), 0);
}

} // namespace
} // namespace settings
