#include <kavo_ui/theme.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo_ui;

TEST(Contrast, FollowsRelativeLuminance) {
  EXPECT_DOUBLE_EQ(relative_luminance(Color::hex(0xFFFFFF)), 1.0);
  EXPECT_DOUBLE_EQ(relative_luminance(Color::hex(0x000000)), 0.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(Color::hex(0x000000), Color::hex(0xFFFFFF)), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(Color::hex(0x777777), Color::hex(0x777777)), 1.0);
  // #767676 on white is the classic 4.54:1 pair.
  EXPECT_NEAR(contrast_ratio(Color::hex(0x767676), Color::hex(0xFFFFFF)), 4.54, 0.01);
}

TEST(OnAccent, MeetsTheContrastAskedWhereAnyColourCan) {
  struct Case {
    const char* name;
    Color accent;
    double min_contrast;
  };
  const std::vector<Case> cases = {
      {"dark theme accent, default ratio", Theme::dark().colors.accent, 4.5},
      {"dark theme accent, low ratio", Theme::dark().colors.accent, 3.0},
      {"light accent wants dark text", Color::hex(0xF4D35E), 4.5},
      {"mid grey, strict ratio", Color::hex(0x777777), 4.5},
      {"saturated red", Color::hex(0xD62828), 4.5},
      {"pale blue, AAA ratio", Color::hex(0xA8DADC), 7.0},
  };
  for (const auto& c : cases) {
    Theme theme = Theme::dark();
    theme.colors.accent = c.accent;
    Color text = theme.colors.on_accent(c.min_contrast);
    EXPECT_GE(contrast_ratio(text, c.accent), c.min_contrast) << c.name;
  }
}

TEST(OnAccent, PrefersTheThemesTextAndFallsBackToTheBestColour) {
  Theme theme = Theme::dark();
  EXPECT_EQ(theme.colors.on_accent(1.0), theme.colors.text_primary);
  EXPECT_EQ(theme.colors.on_accent(), theme.colors.on_accent(4.5));

  // No colour reaches 22:1; the answer is the most readable one.
  theme.colors.accent = Color::hex(0x202020);
  EXPECT_EQ(theme.colors.on_accent(22.0), Color::hex(0xFFFFFF));
  theme.colors.accent = Color::hex(0xF0F0F0);
  EXPECT_EQ(theme.colors.on_accent(22.0), Color::hex(0x000000));
}

TEST(Theme, DarkIsAReadableDarkPalette) {
  Theme t = Theme::dark();
  EXPECT_EQ(t.name, "Dark");
  EXPECT_LT(relative_luminance(t.colors.background), 0.05);
  EXPECT_GE(contrast_ratio(t.colors.text_primary, t.colors.surface), 7.0);
  EXPECT_GE(contrast_ratio(t.colors.text_muted, t.colors.surface), 4.5);
  EXPECT_GT(t.corner_radius, 0.0);
  EXPECT_EQ(t.with_ui_scale(1.5F).ui_scale, 1.5F);
  EXPECT_EQ(t.with_text_scale(1.25F).text_scale, 1.25F);
}

TEST(Theme, BadgeTonesAreReadableAndUnknownTonesAreNeutral) {
  Colors c = Theme::dark().colors;
  for (std::uint8_t tone : {tone::positive, tone::attention, tone::neutral}) {
    EXPECT_GE(contrast_ratio(c.tone(tone).text, c.tone(tone).fill), 4.5) << int(tone);
  }
  EXPECT_NE(c.tone(tone::positive), c.tone(tone::neutral));
  EXPECT_EQ(c.tone(200), c.tone(tone::neutral));
}

} // namespace
