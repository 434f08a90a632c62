/*
 * Exercises colour contrast and holds the built-in palettes to minimum ratios. Contrast is
 * computed from relative luminance, on_accent uses it to choose a text colour for the current
 * accent, and the palette tests apply it to text, focus and badge colours. A shared list of names
 * feeds both the lookup test and every_palette, so a name added there is put through the
 * readability and difference checks as well.
 */
#include <kavo_ui/theme.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

TEST(Contrast, FollowsRelativeLuminance) {
  EXPECT_DOUBLE_EQ(relative_luminance(Color::hex(0xFFFFFF)), 1.0);
  EXPECT_DOUBLE_EQ(relative_luminance(Color::hex(0x000000)), 0.0);
  // The ratio is (lighter + 0.05) / (darker + 0.05), so black and white give 1.05 / 0.05 = 21, the
  // largest possible, and equal colours give 1.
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
  // For any accent, its contrast with black times its contrast with white is 21, so the better of
  // the two is at least the square root, about 4.58. A ratio of 4.5 can therefore always be met,
  // while 7 needs an accent that is light or dark enough. Grey 0x777777 is the tight case: white
  // reaches about 4.48 and just misses, black about 4.69.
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
  // No pair of colours has a ratio below 1, so asking for 1.0 accepts the first choice, the
  // theme's own text colour.
  EXPECT_EQ(theme.colors.on_accent(1.0), theme.colors.text_primary);
  EXPECT_EQ(theme.colors.on_accent(), theme.colors.on_accent(4.5));

  // No colour reaches 22:1; the answer is the most readable one.
  theme.colors.accent = Color::hex(0x202020);
  // 22 lies above the maximum of 21, so the fallback decides: white on this near-black accent,
  // black on the near-white one below.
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
  // 1.5 and 1.25 are exact in binary, so the floats can be compared with plain equality.
  EXPECT_EQ(t.with_ui_scale(1.5F).ui_scale, 1.5F);
  EXPECT_EQ(t.with_text_scale(1.25F).text_scale, 1.25F);
}

TEST(Theme, BadgeTonesAreReadableAndUnknownTonesAreNeutral) {
  Colors c = Theme::dark().colors;
  // The loop variable hides nothing in the list, since the range is evaluated before the variable
  // is in scope. The int() in the message is needed because a uint8_t would print as a character.
  for (std::uint8_t tone : {tone::positive, tone::attention, tone::neutral}) {
    EXPECT_GE(contrast_ratio(c.tone(tone).text, c.tone(tone).fill), 4.5) << int(tone);
  }
  EXPECT_NE(c.tone(tone::positive), c.tone(tone::neutral));
  // 200 is none of the named tones; an unknown number falls back to neutral.
  EXPECT_EQ(c.tone(200), c.tone(tone::neutral));
}

// Names must match the palettes to the letter, as the lookup neither ignores case nor trims.
const std::vector<std::string> desktop_theme_names = {"Dark",
                                                      "Light",
                                                      "Kavo Blue",
                                                      "Catppuccin Mocha",
                                                      "Catppuccin Latte",
                                                      "Dracula",
                                                      "Nord",
                                                      "Gruvbox",
                                                      "Gruvbox Light",
                                                      "Solarized",
                                                      "OLED",
                                                      "Beige"};

// Every palette a person can pick, the high-contrast one and the configured one.
std::vector<Theme> every_palette() {
  // A name that is not found is skipped here without failing. The exact-name test asserts that
  // each one exists, so a missing palette shows up there and not in the tests that loop over this
  // list.
  std::vector<Theme> themes;
  for (const auto& name : desktop_theme_names) {
    if (auto theme = Theme::named(name)) {
      themes.push_back(*theme);
    }
  }
  // These two are added by hand because Theme::named does not offer them.
  themes.push_back(Theme::high_contrast());
  themes.push_back(Theme::configured());
  return themes;
}

TEST(Theme, KnowsTheDesktopPalettesByTheirExactNames) {
  for (const auto& name : desktop_theme_names) {
    auto theme = Theme::named(name);
    ASSERT_TRUE(theme.has_value()) << name;
    EXPECT_EQ(theme->name, name);
    EXPECT_EQ(theme->ui_scale, 1.0F) << name;
    EXPECT_FALSE(theme->reduced_motion) << name;
  }
  EXPECT_EQ(Theme::named("Dark"), Theme::dark());
  // Wrong case, a trailing space and a prefix are all refused. The last two are real theme names,
  // but they are reached only through their own functions.
  for (const char* unknown : {"", "dark", "Nord ", "custom:Nord", "High Contrast", "Configured"}) {
    EXPECT_FALSE(Theme::named(unknown).has_value()) << unknown;
  }
}

TEST(Theme, PalettesDifferFromEachOther) {
  auto themes = every_palette();
  // Starting j after i compares each pair once and never a palette with itself.
  for (std::size_t i = 0; i < themes.size(); ++i) {
    for (std::size_t j = i + 1; j < themes.size(); ++j) {
      // The configured palette has the same colours as Dark here, so comparing that pair would
      // fail.
      if (themes[i].name == "Configured" || themes[j].name == "Configured") {
        continue;
      }
      EXPECT_NE(themes[i].colors, themes[j].colors) << themes[i].name << " and " << themes[j].name;
    }
  }
}

TEST(Theme, EveryPaletteIsReadable) {
  for (const Theme& t : every_palette()) {
    const Colors& c = t.colors;
    // Primary and secondary text must be readable on all three panels; muted text and the focus
    // colour are held to their ratios on the surface alone.
    for (Color panel : {c.background, c.surface, c.surface_raised}) {
      EXPECT_GE(contrast_ratio(c.text_primary, panel), 7.0) << t.name;
      EXPECT_GE(contrast_ratio(c.text_secondary, panel), 4.5) << t.name;
    }
    EXPECT_GE(contrast_ratio(c.text_muted, c.surface), 4.5) << t.name;
    // The default ratio of on_accent is 4.5, which some text colour can reach on any accent, so a
    // failure here points to the choice of text and not to the palette's accent.
    EXPECT_GE(contrast_ratio(c.on_accent(), c.accent), 4.5) << t.name;
    EXPECT_GE(contrast_ratio(c.focus, c.surface), 3.0) << t.name;
    for (std::uint8_t tone : {tone::positive, tone::attention, tone::neutral}) {
      EXPECT_GE(contrast_ratio(c.tone(tone).text, c.tone(tone).fill), 4.5) << t.name << " tone " << int(tone);
    }
    EXPECT_GT(t.corner_radius, 0.0) << t.name;
  }
}

TEST(Theme, HighContrastAndConfiguredHaveTheirOwnNames) {
  Theme high = Theme::high_contrast();
  EXPECT_EQ(high.name, "High Contrast");
  // 21 is the maximum, so only pure black and pure white, either way round, can pass.
  EXPECT_GE(contrast_ratio(high.colors.text_primary, high.colors.background), 21.0);
  EXPECT_GE(contrast_ratio(high.colors.border, high.colors.surface), 7.0);

  Theme configured = Theme::configured();
  EXPECT_EQ(configured.name, "Configured");
  EXPECT_EQ(configured.colors, Theme::dark().colors);
}

} // namespace
