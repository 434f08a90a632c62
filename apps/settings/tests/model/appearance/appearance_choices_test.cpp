/*
 * Checks the text and interface scale tables in both directions. A stored number is shown as its
 * nearest entry, whatever its value, while a label gives a number only on an exact match.
 */
#include "model/appearance/appearance_choices.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace settings {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct LabelCase {
  const char* name;
  double scale;
  std::string_view label;
};

TEST(AppearanceChoices, TextScaleTakesTheNearestEntryAndTheEarlierOnATie) {
  // Large is 1.15, so 1.075 lies halfway to Default at 1.0 and the earlier entry is kept. For an
  // infinity every distance is infinite, and with NaN no comparison holds, so no entry beats the
  // first one, "Small".
  const std::vector<LabelCase> cases = {
      {"halfway between Default and Large", 1.075, "Default"},
      {"nearer Large", 1.2, "Large"},
      {"an entry", 1.3, "Larger"},
      {"below the table", 0.5, "Small"},
      {"above the table", 2.0, "Larger"},
      {"NaN is as far from every entry", nan, "Small"},
      {"infinity is as far from every entry", infinity, "Small"},
      {"negative infinity", -infinity, "Small"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_scale_label(c.scale), c.label) << c.name;
  }
}

TEST(AppearanceChoices, UiScaleTakesTheNearestEntry) {
  const std::vector<LabelCase> cases = {
      {"between 110% and 125%", 1.2, "125%"},
      {"above the table", 4.0, "150%"},
      {"an entry", 1.1, "110%"},
      {"infinity", infinity, "90%"},
      {"NaN", nan, "90%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui_scale_label(c.scale), c.label) << c.name;
  }
}

TEST(AppearanceChoices, LabelsParseOnlyWhenTheyMatchExactly) {
  EXPECT_EQ(parse_text_scale_label("Large"), 1.15);
  EXPECT_EQ(parse_text_scale_label("Small"), 0.85);
  EXPECT_EQ(parse_text_scale_label("large"), std::nullopt);
  EXPECT_EQ(parse_text_scale_label(" Large"), std::nullopt);
  EXPECT_EQ(parse_ui_scale_label("125%"), 1.25);
  // The percent sign is part of the label, so the bare number is refused.
  EXPECT_EQ(parse_ui_scale_label("125"), std::nullopt);
}

} // namespace
} // namespace settings
