#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>

#include <gtest/gtest.h>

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
