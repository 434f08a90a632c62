#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace kavo_ui;

TextStyle style_of(double size, std::optional<double> max_width = std::nullopt) {
  TextStyle s;
  s.size = size;
  s.max_width = max_width;
  return s;
}

TEST(PangoTextMeasurer, WrapsLikeTheFixedMeasurer) {
  PangoTextMeasurer m;
  auto one_line = m.measure("Search settings", style_of(13));
  EXPECT_EQ(one_line.lines, 1U);
  EXPECT_GT(one_line.width, m.measure("Search", style_of(13)).width);
  EXPECT_GT(m.measure("Search", style_of(26)).width, m.measure("Search", style_of(13)).width);
  EXPECT_GT(m.line_height(14), 14.0);
  EXPECT_EQ(m.measure("", style_of(14)).lines, 1U);
  EXPECT_EQ(m.measure("a\nb", style_of(14)).lines, 2U);

  auto wrapped = m.measure("Wi-Fi, wired connections, and VPN", style_of(13, 120.0));
  EXPECT_GT(wrapped.lines, 1U);
  EXPECT_LE(wrapped.width, 120.0);
  EXPECT_DOUBLE_EQ(wrapped.height, static_cast<double>(wrapped.lines) * m.line_height(13));
}

TEST(PangoTextMeasurer, AnEllipsizedTextIsCutToOneLine) {
  PangoTextMeasurer m;
  TextStyle style = style_of(13, 120.0);
  style.ellipsize = true;
  auto cut = m.measure("A user-defined custom Layout for this keyboard", style);
  EXPECT_EQ(cut.lines, 1U);
  EXPECT_LE(cut.width, 120.0);
  EXPECT_DOUBLE_EQ(cut.height, m.line_height(13));
  // The same layout set again without the mode wraps as before.
  EXPECT_GT(m.measure("A user-defined custom Layout for this keyboard", style_of(13, 120.0)).lines, 1U);
}

TEST(PangoTextMeasurer, CaretStopsAreTheWidthsOfWhatComesBefore) {
  PangoTextMeasurer m;
  const TextStyle style = style_of(13);
  for (const char* text :
       {"", "Work", "Caf\u00e9 \u2615", "e\u0301t\u00e9", "office \ufb01le", "\u05e9\u05dc\u05d5\u05dd"}) {
    const std::string_view line = text;
    const auto stops = m.caret_stops(line, style);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
        starts.push_back(i);
      }
    }
    ASSERT_EQ(stops.size(), starts.size() + 1) << text;
    EXPECT_EQ(stops.front(), 0.0) << text;
    EXPECT_NEAR(stops.back(), m.measure(line, style).width, 0.5) << text;
    for (std::size_t k = 1; k < stops.size(); ++k) {
      EXPECT_GE(stops[k], stops[k - 1]) << text;
      if (k < starts.size()) {
        // Within a character of what measuring the start alone gives.
        EXPECT_NEAR(stops[k], m.measure(line.substr(0, starts[k]), style).width, 13.0) << text << " at " << k;
      }
    }
  }
  // A wrapping width and an ellipsis do not apply to a line's stops.
  TextStyle narrow = style_of(13, 20.0);
  narrow.ellipsize = true;
  EXPECT_EQ(m.caret_stops("Keyboard shortcuts", narrow), m.caret_stops("Keyboard shortcuts", style_of(13)));
}

TEST(PangoTextMeasurer, ALongEllipsizedTextIsLaidOutOnlyAsFarAsItCanShow) {
  // Twenty thousand characters measure and draw as their first few hundred
  // do: what lies beyond could never show.
  PangoTextMeasurer m;
  const std::string long_name(20000, 'n');
  const std::string start = long_name.substr(0, 3000);
  for (std::optional<double> width : {std::optional<double>(240.0), std::optional<double>()}) {
    TextStyle style = style_of(13, width);
    style.ellipsize = true;
    const auto whole = m.measure(long_name, style);
    EXPECT_EQ(whole.lines, 1U);
    EXPECT_EQ(whole, m.measure(width ? start : long_name.substr(0, 1025), style));
    if (width) {
      EXPECT_LE(whole.width, *width);
    }
  }
  auto drawn = [&m](const std::string& text) {
    Scene scene;
    TextRenderer renderer(scene, m);
    TextStyle style = style_of(13, 240.0);
    style.ellipsize = true;
    renderer.draw_text(text, style, Color::hex(0xFFFFFF), Point{4, 4});
    auto image = render_scene(scene, RenderOptions{260, 30, 1.0, Color::hex(0x000000)});
    EXPECT_TRUE(image.has_value());
    return image ? image->pixels : std::vector<std::uint8_t>{};
  };
  EXPECT_EQ(drawn(long_name), drawn(start));
}

// A line whose end says as much as its start (a long path, then what is
// wrong with it): cut in its middle, its end still shows.
TEST(PangoTextMeasurer, ATextEllipsizedInItsMiddleShowsItsEnd) {
  PangoTextMeasurer m;
  const auto drawn = [&m](const std::string& text, bool middle) {
    Scene scene;
    TextRenderer renderer(scene, m);
    TextStyle style = style_of(13, 240.0);
    style.ellipsize = true;
    style.ellipsize_middle = middle;
    EXPECT_EQ(m.measure(text, style).lines, 1U);
    EXPECT_LE(m.measure(text, style).width, 240.0);
    renderer.draw_text(text, style, Color::hex(0xFFFFFF), Point{4, 4});
    auto image = render_scene(scene, RenderOptions{260, 30, 1.0, Color::hex(0x000000)});
    EXPECT_TRUE(image.has_value());
    return image ? image->pixels : std::vector<std::uint8_t>{};
  };
  const std::string path = "could not read /home/" + std::string(300, 'p') + "/default-apps.json: ";
  const std::string folder = path + "it is a folder, not a file";
  const std::string missing = path + "no such file";
  EXPECT_EQ(drawn(folder, false), drawn(missing, false)) << "cut at its end, the reason does not show";
  EXPECT_NE(drawn(folder, true), drawn(missing, true));
  // Only what can show is laid out, from both ends.
  const std::string long_name = std::string(10000, 'a') + std::string(10000, 'z');
  EXPECT_EQ(drawn(long_name, true), drawn(long_name.substr(0, 2000) + long_name.substr(18000), true));
}

TEST(PangoTextMeasurer, DrawnTextStaysInsideItsMeasuredBox) {
  PangoTextMeasurer m;
  TextStyle style = style_of(14, 90.0);
  const char* text = "Keyboard shortcuts and input sources";
  TextMetrics box = m.measure(text, style);

  Scene scene;
  TextRenderer renderer(scene, m);
  renderer.draw_text(text, style, Color::hex(0xFFFFFF), Point{10, 10});
  for (double scale : {1.0, 2.0}) {
    auto image = render_scene(
        scene,
        RenderOptions{static_cast<int>(200 * scale), static_cast<int>(200 * scale), scale, Color::hex(0x000000)});
    ASSERT_TRUE(image.has_value());
    int ink = 0;
    int outside = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        if (image->color_at(x, y).r < 0.1F) {
          continue;
        }
        ++ink;
        double lx = x / scale;
        double ly = y / scale;
        if (lx < 9 || ly < 9 || lx > 11 + box.width || ly > 11 + box.height) {
          ++outside;
        }
      }
    }
    EXPECT_GT(ink, 100) << scale;
    EXPECT_EQ(outside, 0) << scale;
  }
}

} // namespace

namespace {

// The brightness of `text` drawn white on black, summed over its pixels.
double ink_of(const char* text) {
  PangoTextMeasurer m;
  Scene scene;
  TextRenderer renderer(scene, m);
  renderer.draw_text(text, style_of(20), Color::hex(0xFFFFFF), Point{4, 4});
  auto image = render_scene(scene, RenderOptions{60, 40, 1.0, Color::hex(0x000000)});
  double ink = 0;
  for (int y = 0; image && y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      ink += image->color_at(x, y).r;
    }
  }
  return ink;
}

} // namespace

TEST(PangoTextMeasurer, IconCodePointsAreDrawnAsOneEmGlyphs) {
  PangoTextMeasurer m;
  for (const char* icon : {"\U000F092B", "\U000F0928", "\U000F033E", "\U000F033F"}) {
    EXPECT_NEAR(m.measure(icon, style_of(20)).width, 20.0, 0.5) << icon;
  }
  // More bars are lit at a stronger signal; every level draws something.
  double none = ink_of("\U000F092B");
  double weak = ink_of("\U000F091F");
  double full = ink_of("\U000F0928");
  EXPECT_GT(none, 0);
  EXPECT_GT(weak, none);
  EXPECT_GT(full, weak);
  EXPECT_GT(ink_of("\U000F033E"), 0);
}

namespace {

struct Sample {
  std::vector<TextMetrics> metrics;
  std::vector<std::uint8_t> pixels;
};

// Measures and draws, with `renderer`, a wrapped text in a style the fonts
// were prepared for and a line in one they were not.
Sample sample_text(CairoRenderer& renderer) {
  PangoTextMeasurer m;
  TextStyle prepared = style_of(13, 120.0);
  TextStyle other = style_of(19);
  other.weight = FontWeight::Bold;
  Sample sample;
  Scene scene;
  TextRenderer text(scene, m);
  for (const auto& [words, style, y] : {std::tuple{"Wi-Fi, wired connections, and VPN", prepared, 4.0},
                                        std::tuple{"Prepared ünïcode ✓", other, 60.0}}) {
    sample.metrics.push_back(m.measure(words, style));
    text.draw_text(words, style, Color::hex(0xFFFFFF), Point{4, y});
  }
  if (renderer.render(scene, RenderOptions{200, 100, 1.0, Color::hex(0x000000)})) {
    sample.pixels.assign(renderer.pixels().begin(), renderer.pixels().end());
  }
  return sample;
}

} // namespace

TEST(PreparedFonts, AdoptedFontsMeasureAndDrawAsTheThreadsOwn) {
  // Each step on a thread of its own: every thread starts with no fonts.
  Sample own;
  std::thread([&own] {
    CairoRenderer renderer;
    own = sample_text(renderer);
  }).join();
  std::optional<PreparedFonts> prepared;
  std::thread([&prepared] {
    const std::array styles{TextStyle{13.0, FontWeight::Normal, std::nullopt},
                            TextStyle{24.0, FontWeight::Normal, std::nullopt}};
    prepared.emplace(styles);
  }).join();
  Sample adopted;
  std::thread([&adopted, &prepared] {
    // Made before the fonts are adopted, as a window makes its renderer.
    CairoRenderer renderer;
    prepared->adopt();
    adopted = sample_text(renderer);
  }).join();

  ASSERT_FALSE(own.pixels.empty());
  ASSERT_EQ(adopted.metrics.size(), own.metrics.size());
  for (std::size_t i = 0; i < own.metrics.size(); ++i) {
    EXPECT_EQ(adopted.metrics[i].width, own.metrics[i].width) << i;
    EXPECT_EQ(adopted.metrics[i].height, own.metrics[i].height) << i;
    EXPECT_EQ(adopted.metrics[i].lines, own.metrics[i].lines) << i;
  }
  EXPECT_TRUE(adopted.pixels == own.pixels);
}

namespace {

// The configuration of a machine that has never cached its fonts: the
// project's Latin and Chinese fonts, and a cache folder still empty.
std::string fresh_font_configuration(const std::filesystem::path& cache) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>"
         "<dir>/usr/share/fonts/truetype/dejavu</dir><dir>/usr/share/fonts/truetype/wqy</dir>"
         "<cachedir>" +
         cache.string() + "</cachedir></fontconfig>\n";
}

int unknown_glyphs(std::string_view text) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 13px");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  int count = pango_layout_get_unknown_glyphs_count(layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  return count;
}

// Runs in a process of its own, as a first start does: fonts prepared on one
// thread and adopted by the window's, then Chinese text set in a field.
int prepare_then_count_unknown_glyphs(const std::filesystem::path& cache) {
  if (!std::filesystem::is_empty(cache)) {
    return 10;
  }
  std::optional<PreparedFonts> prepared;
  std::thread([&prepared] {
    const std::array styles{TextStyle{13.0, FontWeight::Normal, std::nullopt}};
    prepared.emplace(styles);
  }).join();
  int unknown = -1;
  std::thread([&] {
    prepared->adopt();
    unknown = unknown_glyphs("\u4e2d\u6587 and Latin");
  }).join();
  // The run had to build the cache itself.
  if (std::filesystem::is_empty(cache)) {
    return 11;
  }
  return unknown;
}

} // namespace

TEST(PreparedFontsDeathTest, ChineseTextFindsItsFallbackFontOnAMachineWithNoFontCacheYet) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kavo_test::TempDir dir;
  const auto cache = dir / "fontconfig";
  std::filesystem::create_directories(cache);
  std::ofstream(dir / "fonts.conf") << fresh_font_configuration(cache);
  kavo_test::ScopedEnv config("FONTCONFIG_FILE", (dir / "fonts.conf").string());
  kavo_test::ScopedEnv home("XDG_CACHE_HOME", (dir / "cache").string());
  // The child process exits without unwinding: its folder is removed here.
  EXPECT_EXIT(
      {
        int unknown = prepare_then_count_unknown_glyphs(cache);
        std::filesystem::remove_all(dir.path());
        std::_Exit(unknown);
      },
      testing::ExitedWithCode(0),
      "");
}
