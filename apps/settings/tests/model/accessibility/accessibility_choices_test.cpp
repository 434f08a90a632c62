/*
 * Checks the tables that turn stored accessibility values into labels and labels back into values.
 * One test feeds in numbers that lie between or outside the entries, the other feeds in texts,
 * including ones the tables do not hold.
 */
#include "model/accessibility/accessibility_choices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

TEST(AccessibilityChoices, StoredValuesBetweenEntriesShowTheirNearestOrBandedLabel) {
  struct Case {
    std::string name;
    std::string_view label;
    std::string_view expected;
  };
  // The cursor rows follow from the entries: Largest is 64, so a tie at 56 puts Larger at 48, and
  // a tie at 42 puts Large at 36. Speech rates go by bands instead, ending at 75, 115 and 160.
  // Magnifier and scan values have to match an entry, so 5 is not rounded down to 3 but shows
  // "Off".
  const std::vector<Case> cases = {
      {"cursor 30 is nearer Default", cursor_size_label(30), "Default"},
      {"cursor 42 ties and keeps the smaller", cursor_size_label(42), "Large"},
      {"cursor 56 ties and keeps the smaller", cursor_size_label(56), "Larger"},
      {"cursor 0 is below the table", cursor_size_label(0), "Default"},
      {"cursor 100 is above the table", cursor_size_label(100), "Largest"},
      {"rate 75", speech_rate_label(75), "Slow"},
      {"rate 76", speech_rate_label(76), "Default"},
      {"rate 115", speech_rate_label(115), "Default"},
      {"rate 116", speech_rate_label(116), "Fast"},
      {"rate 160", speech_rate_label(160), "Fast"},
      {"rate 161", speech_rate_label(161), "Very fast"},
      {"magnifier 3", magnifier_label(3), "3×"},
      {"magnifier 5 is off", magnifier_label(5), "Off"},
      {"magnifier 0 is off", magnifier_label(0), "Off"},
      {"scan 2000", switch_scan_label(2000), "2 seconds"},
      {"scan 1500 is manual", switch_scan_label(1500), "Manual"},
      {"filter", color_filter_label(ColorFilter::grayscale_inverted), "Grayscale + inverted"},
      {"keys", switch_key_pair_label(SwitchKeyPair::digits12), "1 / 2"},
      {"voice", screen_reader_voice_label(ScreenReaderVoice::english_gb), "English (UK)"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.label, test.expected) << test.name;
  }
}

TEST(AccessibilityChoices, StrictTablesIgnoreOtherTextsWhileTotalOnesMapEveryText) {
  // These parsers give nothing for a text they do not hold, and case counts: "largest" is not
  // "Largest".
  EXPECT_EQ(parse_color_filter_label("Inverted"), ColorFilter::inverted);
  EXPECT_EQ(parse_color_filter_label("Greyscale"), std::nullopt);
  EXPECT_EQ(parse_switch_key_pair_label("F9 / F10"), SwitchKeyPair::f9_f10);
  EXPECT_EQ(parse_switch_key_pair_label("Tab / Enter"), std::nullopt);
  EXPECT_EQ(parse_screen_reader_voice_label("German"), ScreenReaderVoice::german);
  EXPECT_EQ(parse_screen_reader_voice_label("Male"), std::nullopt);
  EXPECT_EQ(parse_cursor_size_label("Largest"), 64u);
  EXPECT_EQ(parse_cursor_size_label("largest"), std::nullopt);

  // These parsers return a plain fallback for an unknown text: 1 for the magnifier, 0 for scanning
  // and 100 for the speech rate. The caller cannot tell such a fallback from a real choice.
  EXPECT_EQ(parse_magnifier_label("2×"), 2);
  EXPECT_EQ(parse_magnifier_label("4×"), 1);
  EXPECT_EQ(parse_switch_scan_label("3 seconds"), 3000);
  EXPECT_EQ(parse_switch_scan_label("soon"), 0);
  EXPECT_EQ(parse_speech_rate_label("Slow"), 65);
  EXPECT_EQ(parse_speech_rate_label("Warp"), 100);
}

} // namespace
} // namespace settings
