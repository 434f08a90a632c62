/*
 * Checks the timeout and power action labels. Minutes go through one label function per setting,
 * and texts go back through the matching table, so the cases show where the settings differ from
 * each other.
 */
#include "model/power/power_choices.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace settings;

TEST(PowerChoices, MinutesOutsideATableShowTheFunctionsOwnFallback) {
  // The std::function member lets rows for different label functions share one loop. Off the
  // table, each function falls back to its own label: 5 minutes for lock, 10 for blank and 15 for
  // suspend. Zero is an entry, "Never", and not a fallback.
  const struct {
    std::string name;
    std::function<std::string_view(std::uint32_t)> label;
    std::uint32_t minutes;
    std::string_view want;
  } cases[] = {
      {"lock never", lock_timeout_label, 0, "Never"},
      {"lock off the table", lock_timeout_label, 45, "5 minutes"},
      {"blank off the table", blank_timeout_label, 7, "10 minutes"},
      {"blank one minute", blank_timeout_label, 1, "1 minute"},
      {"suspend never", suspend_timeout_label, 0, "Never"},
      {"suspend off the table", suspend_timeout_label, 20, "15 minutes"},
      {"suspend an hour", suspend_timeout_label, 60, "1 hour"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.label(c.minutes), c.want) << c.name;
  }
}

TEST(PowerChoices, LabelsMatchExactlyAndOnlyInTheirOwnTable) {
  EXPECT_EQ(suspend_minutes_for_label("1 hour"), 60u);
  EXPECT_EQ(suspend_minutes_for_label("Never"), 0u);
  // "1 minute" is a valid blank timeout but is missing from the suspend table, so a lookup must
  // not reach into the other table.
  EXPECT_EQ(suspend_minutes_for_label("1 minute"), std::nullopt);
  EXPECT_EQ(timeout_minutes(lock_and_blank_timeouts, "45 minutes"), std::nullopt);
  EXPECT_EQ(timeout_minutes(lock_and_blank_timeouts, "never"), std::nullopt);
  EXPECT_EQ(parse_power_action("Lock screen"), PowerAction::lock);
  EXPECT_EQ(parse_power_action("Do nothing"), PowerAction::ignore);
  EXPECT_EQ(parse_power_action("suspend"), std::nullopt);
  EXPECT_EQ(power_action_label(PowerAction::ignore), "Do nothing");
}

} // namespace
