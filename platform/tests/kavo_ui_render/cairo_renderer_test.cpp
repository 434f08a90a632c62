/*
 * Records small scenes and checks either the list of drawing commands or the pixels that rendering
 * makes of them. TestRow and TestSidebar lay out three rows, then draw each from its computed
 * rectangle, and serve both the command test and the PNG test. SwitchScreen builds scenes that
 * differ in one field; the tests of partial drawing let a renderer draw one, ask it for the change
 * to another and compare the buffer with a whole frame. The other tests build their scenes inline
 * to cover clips, undrawable commands, caller-owned buffers and refused sizes.
 */
#include <kavo_ui/icon.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/theme.hpp>

#include <kavo_test/temp_dir.hpp>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

// A drawable shaped like a navigation row: a full-width leaf 40 × s tall
// with a rounded highlight, a focus ring, an icon and a title.
struct TestRow {
  std::string title;
  std::uint8_t icon = 0;
  bool selected = false;
  bool focused = false;
  // TestSidebar fills in the node while building the tree and the rectangle after layout. The
  // helpers below all derive from the rectangle, so their results mean nothing before that.
  NodeId node;
  Rect rect;

  Rect highlight(double s) const { return rect.inset(8 * s, 4 * s); }
  // Centres an 18-wide icon in a 20-wide slot that starts 12 inside the highlight. For the first
  // row at s = 1 (y 14 to 54) the left edge is 8 + 12 + 1 = 21 and the top is 34 - 9 = 25.
  Rect icon_square(double s) const {
    double left = highlight(s).x0 + 12 * s + std::max(0.0, 20 * s - 18 * s) / 2;
    double top = (rect.y0 + rect.y1) / 2 - 9 * s;
    return Rect{left, top, left + 18 * s, top + 18 * s};
  }
  Point title_origin(double s) const {
    return Point{highlight(s).x0 + 12 * s + 20 * s + 12 * s, rect.y0 + (rect.height() - 17.5 * s) / 2};
  }

  // Records from back to front: highlight, ring, icon, title. The highlight has to come first or
  // it would cover the icon and the title.
  void draw(Scene& scene, TextRenderer& text, const Theme& theme, double s) const {
    RoundedRect shape{highlight(s), theme.corner_radius * s};
    if (selected) {
      scene.fill(Affine::identity(), shape, theme.colors.accent);
    }
    if (focused) {
      // The ring keeps its width of 2 at every s, although the shape it follows grows with s.
      StrokeStyle ring = StrokeStyle::with_width(2);
      ring.join = LineJoin::Round;
      ring.cap = LineCap::Round;
      scene.stroke(ring, Affine::identity(), shape, theme.colors.focus);
    }
    Color fg = selected ? theme.colors.on_accent(4.5) : theme.colors.text_primary;
    Icon::draw(scene, Affine::identity(), icon, fg, icon_square(s));
    text.draw_text(title, 14 * s, fg, title_origin(s));
  }
};

// Lays out three rows in a column of the sidebar's width and records them.
struct TestSidebar {
  double s;
  // The trailing empty braces are the node and the rectangle, which the constructor sets. One row
  // is selected, one is focused and one is plain, so each drawing branch is taken once.
  std::vector<TestRow> rows{
      {"Network", 7, true, false, {}, {}}, {"Bluetooth", 8, false, true, {}, {}}, {"Sound", 89, false, false, {}, {}}};
  LayoutTree tree;
  Scene scene;

  // Works in three steps that cannot change places: make a leaf for each row, compute the layout
  // of the column, then read the rectangles back and draw. The whole tree is in units already
  // multiplied by s.
  explicit TestSidebar(double scale, TextMeasurer& measurer) : s(scale) {
    std::vector<NodeId> children;
    for (auto& row : rows) {
      LayoutStyle style;
      style.width = Dimension::percent(100);
      style.height = Dimension::points(40 * s);
      row.node = tree.new_leaf(style).value();
      children.push_back(row.node);
    }
    LayoutStyle column = LayoutStyle::column();
    column.width = Dimension::points(264 * s);
    column.padding.top = 14 * s;
    NodeId root = tree.new_with_children(column, children).value();
    // A fatal ASSERT cannot be used in a constructor, so a failed layout is reported here and the
    // constructor carries on.
    EXPECT_TRUE(tree.compute_layout(root, Size{264 * s, 200 * s}, measurer).has_value());
    TextRenderer text(scene, measurer);
    Theme theme = Theme::dark();
    // The panel is recorded before the rows, so it lies beneath them and is the first fill that
    // the tests find.
    scene.fill(Affine::identity(), Rect{0, 0, 264 * s, 200 * s}, theme.colors.surface);
    for (auto& row : rows) {
      row.rect = tree.absolute_rect(row.node).value();
      row.draw(scene, text, theme, s);
    }
  }
};

// The default tolerance lets each channel be off by two steps of 255 but not by three, which
// absorbs the rounding to 8-bit pixels.
bool near(const Color& a, const Color& b, float tolerance = 2.5F / 255.0F) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// Device pixels of the rectangle (logical × scale) that differ from `color`.
int pixels_unlike(const Image& image, const Rect& logical, double scale, const Color& color) {
  int count = 0;
  // Both edges are truncated and the far one is left out. Logical 50.5 to 53.5 covers pixel rows
  // 50 to 52 at scale 1 and 101 to 106 at scale 2.
  for (int y = static_cast<int>(logical.y0 * scale); y < static_cast<int>(logical.y1 * scale); ++y) {
    for (int x = static_cast<int>(logical.x0 * scale); x < static_cast<int>(logical.x1 * scale); ++x) {
      if (!near(image.color_at(x, y), color)) {
        ++count;
      }
    }
  }
  return count;
}

TEST(SidebarScene, RecordsRowsWhereTheLayoutPutsThem) {
  for (double s : {1.0, 2.0}) {
    FixedAdvanceTextMeasurer measurer;
    TestSidebar bar(s, measurer);
    Theme theme = Theme::dark();

    // The second row starts after the padding of 14 and one row of 40, at 54, and ends at 94.
    EXPECT_EQ(bar.rows[1].rect, (Rect{0, 54 * s, 264 * s, 94 * s})) << s;
    auto fills = bar.scene.all<FillCommand>();
    ASSERT_EQ(fills.size(), 2U); // the panel and the selected row only
    // The selected row spans y 14 to 54, and the inset of 8 and 4 makes its highlight 8 to 256 by
    // 18 to 50.
    EXPECT_EQ(std::get<RoundedRect>(fills[1]->shape), (RoundedRect{Rect{8 * s, 18 * s, 256 * s, 50 * s}, 8 * s}));
    EXPECT_EQ(fills[1]->brush.color, theme.colors.accent);

    auto strokes = bar.scene.all<StrokeCommand>();
    ASSERT_EQ(strokes.size(), 1U);
    EXPECT_EQ(strokes[0]->style.width, 2); // not scaled
    EXPECT_EQ(strokes[0]->style.join, LineJoin::Round);
    EXPECT_EQ(strokes[0]->style.cap, LineCap::Round);
    EXPECT_EQ(strokes[0]->style.miter_limit, 4);
    EXPECT_EQ(std::get<RoundedRect>(strokes[0]->shape).rect, (Rect{8 * s, 58 * s, 256 * s, 90 * s}));

    auto icons = bar.scene.all<IconCommand>();
    ASSERT_EQ(icons.size(), 3U);
    EXPECT_EQ(icons[0]->code, 7);
    EXPECT_EQ(icons[0]->square, (Rect{21 * s, 25 * s, 39 * s, 43 * s}));
    EXPECT_EQ(icons[0]->color, theme.colors.on_accent(4.5));
    EXPECT_EQ(icons[2]->color, theme.colors.text_primary);

    auto texts = bar.scene.all<TextCommand>();
    ASSERT_EQ(texts.size(), 3U);
    EXPECT_EQ(texts[2]->text, "Sound");
    EXPECT_EQ(texts[2]->style.size, 14 * s);
    EXPECT_EQ(texts[2]->position, (Point{52 * s, 94 * s + 11.25 * s}));
  }
}

TEST(CairoRenderer, PaintsTheRecordedShapesIntoAPng) {
  kavo_test::TempDir dir;
  Theme theme = Theme::dark();
  for (double display_scale : {1.0, 2.0}) {
    PangoTextMeasurer measurer;
    // The sidebar is laid out at 1.0 for both passes and only the render options carry the display
    // scale. The rows' rectangles therefore stay logical, and the checks below multiply by the
    // scale themselves.
    TestSidebar bar(1.0, measurer);
    RenderOptions options{static_cast<int>(264 * display_scale),
                          static_cast<int>(200 * display_scale),
                          display_scale,
                          theme.colors.background};
    auto image = render_scene(bar.scene, options);
    ASSERT_TRUE(image.has_value()) << image.error();
    auto path = dir / ("sidebar-" + std::to_string(static_cast<int>(display_scale)) + ".png");
    ASSERT_TRUE(write_png(*image, path).has_value());

    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns a surface object even when it cannot read the file, so the status tells of a
    // failure, not a null pointer.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), options.width);
    EXPECT_EQ(cairo_image_surface_get_height(png), options.height);
    cairo_surface_destroy(png);

    const auto& selected = bar.rows[0];
    // The highlight is filled with the accent, away from the icon and title.
    EXPECT_TRUE(near(image->color_at(static_cast<int>(240 * display_scale), static_cast<int>(34 * display_scale)),
                     theme.colors.accent));
    // Between the rows only the panel shows.
    EXPECT_EQ(pixels_unlike(*image, Rect{0, 50.5, 264, 53.5}, display_scale, theme.colors.surface), 0);
    // The icon and the title put ink into their boxes.
    EXPECT_GT(pixels_unlike(*image, selected.icon_square(1), display_scale, theme.colors.accent), 20);
    // The third row is neither selected nor focused, so its title lies directly on the panel and
    // is compared with the surface colour instead of the accent.
    Point title = bar.rows[2].title_origin(1);
    EXPECT_GT(pixels_unlike(
                  *image, Rect{title.x, title.y, title.x + 60, title.y + 17.5}, display_scale, theme.colors.surface),
              20);
    // The focus ring of the second row is drawn, its inside is not filled.
    EXPECT_GT(pixels_unlike(*image, Rect{100, 57, 200, 59}, display_scale, theme.colors.surface), 50);
    // The ring follows the box 8 to 256 by 58 to 90 and reaches 1 to each side, so its top edge
    // fills y 57 to 59. This area lies within it and starts at x 200 to keep clear of the title.
    EXPECT_EQ(pixels_unlike(*image, Rect{200, 62, 250, 86}, display_scale, theme.colors.surface), 0);
  }
}

TEST(CairoRenderer, ClipsToTheOpenClipOnly) {
  Scene scene;
  Color red = Color::hex(0xFF0000);
  Color blue = Color::hex(0x0000FF);
  // The translation moves the clip to 10 to 30 on both axes, so of the red fill (15, 15) shows
  // while (5, 5) and (35, 35) stay white. Blue at (55, 55) shows only if the pop really ended that
  // clip.
  scene.push_clip(Affine::translate(10, 10), Rect{0, 0, 20, 20});
  scene.fill(Affine::identity(), Rect{0, 0, 100, 100}, red);
  scene.pop_clip();
  scene.fill(Affine::identity(), Rect{50, 50, 60, 60}, blue);
  scene.push_clip(Affine::identity(), Rect{0, 0, 1, 1}); // never popped: ends with the frame

  auto image = render_scene(scene, RenderOptions{100, 100, 1.0, Color::hex(0xFFFFFF)});
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(near(image->color_at(15, 15), red));
  EXPECT_TRUE(near(image->color_at(5, 5), Color::hex(0xFFFFFF)));
  EXPECT_TRUE(near(image->color_at(35, 35), Color::hex(0xFFFFFF)));
  EXPECT_TRUE(near(image->color_at(55, 55), blue));
}

TEST(CairoRenderer, SkipsCommandsItCannotDrawAndDrawsTheRest) {
  Scene scene;
  Color green = Color::hex(0x00FF00);
  // A Cairo context that is given a singular matrix or an all-zero dash keeps the error and
  // ignores all later drawing. The last fill shows that no bad command has spoiled the frame for
  // those after it.
  scene.fill(Affine::scale(0), Rect{0, 0, 10, 10}, green);
  scene.fill(Affine::identity(), Rect{0, 0, std::nan(""), 10}, green);
  StrokeStyle bad_dash = StrokeStyle::with_width(4);
  bad_dash.dash = {0, 0};
  scene.stroke(bad_dash, Affine::identity(), BezPath{}.move_to({0, 30}).line_to({40, 30}), green);
  scene.push_clip(Affine::scale(0), Rect{0, 0, 40, 40});
  scene.fill(Affine::identity(), Rect{0, 0, 40, 10}, green); // inside the unusable clip: hidden
  // The pop has to match the unusable clip too, or the next fill would stay hidden.
  scene.pop_clip();
  scene.fill(Affine::identity(), Rect{20, 0, 40, 20}, green);

  CairoRenderer renderer;
  ASSERT_TRUE(renderer.render(scene, RenderOptions{40, 40, 1.0, Color::hex(0x000000)}).has_value());
  Image image = renderer.image();
  EXPECT_TRUE(near(image.color_at(5, 5), Color::hex(0x000000)));
  EXPECT_TRUE(near(image.color_at(30, 5), green));
  EXPECT_TRUE(near(image.color_at(10, 30), green)); // the bad dash draws a solid line
  EXPECT_EQ(renderer.pixels().size(), static_cast<std::size_t>(renderer.stride()) * 40U);
}

// A window draws into its framebuffer: the same bytes as a frame of the
// renderer's own, whatever the buffer held before, and nothing past a row.
TEST(CairoRenderer, DrawsIntoTheCallersPixelsAsIntoItsOwn) {
  Scene scene;
  // The shape and the background are both translucent, so anything left in the buffer would show
  // if the frame were blended over it. At scale 1.5 the right edge falls at 54, beyond the width
  // of 48, which tests the end of each row.
  scene.fill(Affine::identity(), RoundedRect{Rect{4, 4, 36, 20}, 5}, Color{0.2F, 0.4F, 0.9F, 0.5F});
  TextStyle label;
  label.size = 13.0;
  scene.draw_text(Affine::identity(), "Wi-Fi", label, Color::hex(0x101010), Point{6, 22});
  RenderOptions options{48, 40, 1.5, Color{0.9F, 0.9F, 0.9F, 0.6F}};

  CairoRenderer own;
  ASSERT_TRUE(own.render(scene, options).has_value());
  Image expected = own.image();
  int row = options.width * 4;
  // Each row has 192 bytes of pixels and 16 of padding, which must still hold 0xAB afterwards.
  int stride = row + 16;
  std::vector<std::uint8_t> window(static_cast<std::size_t>(stride) * options.height, 0xAB);

  CairoRenderer renderer;
  // The first pass draws over the 0xAB filling and the second over the frame just drawn.
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(renderer.render_into(scene, options, window.data(), stride).has_value());
    for (int y = 0; y < options.height; ++y) {
      auto drawn = window.begin() + static_cast<std::ptrdiff_t>(y) * stride;
      auto wanted = expected.pixels.begin() + static_cast<std::ptrdiff_t>(y) * expected.stride;
      ASSERT_TRUE(std::equal(drawn, drawn + row, wanted)) << "row " << y << " of frame " << frame;
      ASSERT_TRUE(std::all_of(drawn + row, drawn + stride, [](std::uint8_t b) { return b == 0xAB; }));
    }
  }
  // Back to a frame of its own, which the caller's buffer does not stand for.
  ASSERT_TRUE(renderer.render(scene, options).has_value());
  EXPECT_NE(renderer.pixels().data(), window.data());
  EXPECT_EQ(renderer.image().pixels, expected.pixels);

  // Refused are a null buffer, a stride of 188 that is shorter than a row of 192, and one of 194
  // that is not a whole number of 4-byte pixels.
  EXPECT_FALSE(renderer.render_into(scene, options, nullptr, stride).has_value());
  EXPECT_FALSE(renderer.render_into(scene, options, window.data(), row - 4).has_value());
  EXPECT_FALSE(renderer.render_into(scene, options, window.data(), row + 2).has_value());
}

// A settings row with a switch, under a scrolled clip, beside a sidebar.
struct SwitchScreen {
  double knob_x = 118;
  std::string label = "Wi-Fi";
  Color track = Color::hex(0x555A66);
  bool ring = true;
  double clip_right = 150;

  // Commands inside the clip are moved up by 6, so the knob's centre at y 28 lands at 22. The
  // clip, the sidebar and the last icon do not scroll.
  Scene scene() const {
    Scene scene;
    TextStyle text;
    text.size = 13.0;
    const Affine scrolled = Affine::translate(0, -6);
    scene.fill(Affine::identity(), Rect{0, 0, 40, 90}, Color::hex(0x202228));
    scene.draw_text(Affine::identity(), "Network", text, Color::hex(0xE0E0E0), Point{4, 8});
    scene.push_clip(Affine::identity(), Rect{44, 0, clip_right, 90});
    scene.fill(scrolled, RoundedRect{Rect{48, 10, 146, 50}, 6}, Color::hex(0x2C2E36));
    scene.draw_text(scrolled, label, text, Color::hex(0xF0F0F0), Point{54, 20});
    scene.fill(scrolled, RoundedRect{Rect{110, 20, 140, 36}, 8}, track);
    scene.fill(scrolled, Circle{Point{knob_x, 28}, 6}, Color::hex(0xFFFFFF));
    if (ring) {
      scene.stroke(StrokeStyle::with_width(2), scrolled, RoundedRect{Rect{108, 18, 142, 38}, 9}, Color::hex(0x5080FF));
    }
    scene.pop_clip();
    Icon::draw(scene, Affine::identity(), 1, Color::hex(0xC0C0C0), Rect{60, 60, 78, 78});
    return scene;
  }
};

// Starts from the default screen, so the returned one differs from it only in what the callback
// sets.
SwitchScreen with(std::function<void(SwitchScreen&)> change) {
  SwitchScreen screen;
  change(screen);
  return screen;
}

// A frame drawn over the one before only where they differ must leave the
// very pixels a whole new frame would, and must not draw the rest again:
// the bottom-right corner, which no case changes, is marked beforehand.
TEST(CairoRenderer, DrawsOnlyWhatChangedAndTheSamePixelsAsAWholeFrame) {
  struct Case {
    const char* name;
    Scene next;
    // True where the renderer is expected to give up on a partial update and draw the entire
    // frame.
    bool whole;
  };
  const Scene shown = SwitchScreen{}.scene();
  Scene covered = shown;
  // Added after the clip was popped, and half transparent, so the shapes beneath must come out
  // right as well.
  covered.fill(Affine::identity(), Rect{50, 12, 100, 30}, Color{1.0F, 0.2F, 0.2F, 0.5F});
  const std::vector<Case> cases{
      {"the switch is turned on",
       with([](SwitchScreen& s) {
         s.knob_x = 132;
         s.track = Color::hex(0x3070F0);
       }).scene(),
       false},
      {"a label says something else", with([](SwitchScreen& s) { s.label = "Wi-Fi \U000F033F off"; }).scene(), false},
      {"a shape is drawn over others", covered, false},
      {"a shape is gone", with([](SwitchScreen& s) { s.ring = false; }).scene(), false},
      {"nothing changed", shown, false},
      {"a clip changed", with([](SwitchScreen& s) { s.clip_right = 120; }).scene(), true},
  };
  const RenderOptions options{240, 150, 1.5, Color::hex(0x18191D)};
  const int stride = options.width * 4;
  // The offset of the last pixel: 960 × 149 + 239 × 4 = 143996, in a buffer of 144000 bytes.
  const std::size_t corner = static_cast<std::size_t>(stride) * (options.height - 1) + (options.width - 1) * 4;
  auto before = render_scene(shown, options);
  ASSERT_TRUE(before.has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto expected = render_scene(c.next, options);
    ASSERT_TRUE(expected.has_value());
    std::vector<std::uint8_t> window(static_cast<std::size_t>(stride) * options.height, 0);
    CairoRenderer renderer;
    // The renderer must first have drawn the old scene into this very buffer, since a partial
    // update builds on those pixels. The mark is set afterwards, or this frame would erase it.
    ASSERT_TRUE(renderer.render_into(shown, options, window.data(), stride).has_value());
    std::fill_n(window.begin() + static_cast<std::ptrdiff_t>(corner), 4, std::uint8_t{0x5A});
    auto drawn = renderer.render_changes_into(shown, c.next, options, window.data(), stride);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(drawn->whole, c.whole);
    for (std::size_t at = 0; at < window.size(); ++at) {
      if (at >= corner && at < corner + 4) {
        // A partial update leaves the mark alone, while a whole frame has to paint over it.
        EXPECT_EQ(window[at], c.whole ? expected->pixels[at] : std::uint8_t{0x5A});
      } else if (window[at] != expected->pixels[at]) {
        FAIL() << "pixel " << (at % stride) / 4 << "," << at / stride << " differs from a whole frame";
      }
    }
    // What the window is told to show again holds every pixel that changed.
    for (std::size_t at = 0; !drawn->whole && at < window.size(); at += 4) {
      // Takes the pixel's centre in device pixels, without dividing by the scale of 1.5, because
      // the returned rectangles are in device pixels too.
      const double x = static_cast<double>((at % stride) / 4) + 0.5;
      const double y = static_cast<double>(at / stride) + 0.5;
      bool inside = std::ranges::any_of(drawn->rects,
                                        [&](const Rect& r) { return x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1; });
      if (!inside && !std::equal(before->pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                 before->pixels.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 expected->pixels.begin() + static_cast<std::ptrdiff_t>(at))) {
        FAIL() << "pixel " << x << "," << y << " changed outside the area drawn";
      }
    }
  }
}

// Pixels that do not hold what this renderer last drew there (another
// buffer, another scale) get the whole frame.
TEST(CairoRenderer, DrawsAWholeFrameIntoPixelsItDidNotDraw) {
  const Scene shown = SwitchScreen{}.scene();
  const Scene next = with([](SwitchScreen& s) { s.knob_x = 132; }).scene();
  RenderOptions options{240, 150, 1.5, Color::hex(0x18191D)};
  const int stride = options.width * 4;
  auto expected = render_scene(next, options);
  ASSERT_TRUE(expected.has_value());
  CairoRenderer renderer;
  std::vector<std::uint8_t> first(static_cast<std::size_t>(stride) * options.height, 0);
  ASSERT_TRUE(renderer.render_into(shown, options, first.data(), stride).has_value());
  std::vector<std::uint8_t> other(first.size(), 0x5A);
  // The renderer has drawn only into the first buffer. Updating just the knob here would leave
  // 0x5A in the rest.
  ASSERT_TRUE(renderer.render_changes_into(shown, next, options, other.data(), stride).has_value());
  EXPECT_EQ(other, expected->pixels);

  RenderOptions larger = options;
  // The buffer and the previous scene now match what was last drawn, and only the scale differs.
  // That alone moves the shapes to other pixels, so nothing can be kept.
  larger.scale = 1.0;
  auto at_one = render_scene(shown, larger);
  ASSERT_TRUE(at_one.has_value());
  ASSERT_TRUE(renderer.render_changes_into(next, shown, larger, other.data(), stride).has_value());
  EXPECT_EQ(other, at_one->pixels);
}

TEST(CairoRenderer, RefusesImpossibleTargets) {
  Scene scene;
  CairoRenderer renderer;
  EXPECT_FALSE(renderer.render(scene, RenderOptions{0, 10, 1.0, {}}).has_value());
  EXPECT_FALSE(renderer.render(scene, RenderOptions{10, 100000, 1.0, {}}).has_value());
  EXPECT_FALSE(renderer.render(scene, RenderOptions{10, 10, 0.0, {}}).has_value());
  // A refused render leaves no pixels behind.
  EXPECT_TRUE(renderer.pixels().empty());

  kavo_test::TempDir dir;
  EXPECT_FALSE(write_png(Image{}, dir / "empty.png").has_value());
  auto image = render_scene(scene, RenderOptions{4, 4, 1.0, {}});
  ASSERT_TRUE(image.has_value());
  // Writing does not create the missing folder, and the error has to name the path.
  auto missing = write_png(*image, dir / "no-such-folder" / "a.png");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("no-such-folder"), std::string::npos);
}

} // namespace
