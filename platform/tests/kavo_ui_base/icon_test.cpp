/*
 * Checks the icon table, the command that drawing an icon records in a scene, and the bounds of
 * the shapes that the command expands to.
 */
#include <kavo_ui/icon.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;

TEST(Icon, EveryCodeTheSectionsUseHasItsOwnGlyph) {
  const std::uint8_t codes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 56, 66, 67, 70, 71, 73, 76, 85, 89};
  // Code 1 is not a known code, so its glyph is the fallback. Glyphs are compared by address: a
  // code without its own entry would return this same object.
  const auto& placeholder = Icon::glyph(1);
  EXPECT_FALSE(Icon::is_known(1));
  for (std::uint8_t code : codes) {
    EXPECT_TRUE(Icon::is_known(code)) << int(code);
    EXPECT_NE(&Icon::glyph(code), &placeholder) << int(code);
  }
}

TEST(Icon, DrawRecordsTheIconWhereAsked) {
  Scene scene;
  Color white = Color::hex(0xFFFFFF);
  Icon::draw(scene, Affine::identity(), 7, white, Rect{22, 11, 40, 29});
  auto icons = scene.all<IconCommand>();
  ASSERT_EQ(icons.size(), 1U);
  EXPECT_EQ(icons[0]->code, 7);
  EXPECT_EQ(icons[0]->square, (Rect{22, 11, 40, 29}));
  EXPECT_EQ(icons[0]->color, white);
}

TEST(Icon, ShapesStayInsideTheSquare) {
  for (std::uint8_t code : {std::uint8_t{0}, std::uint8_t{7}, std::uint8_t{71}, std::uint8_t{200}}) {
    // The square spans 10 to 46 and 20 to 56; the shift by 100 makes the allowed x range 110 to
    // 146.
    IconCommand icon{Affine::translate(100, 0), code, Color::hex(0xFF0000), Rect{10, 20, 46, 56}};
    auto shapes = icon_shapes(icon);
    ASSERT_FALSE(shapes.empty());
    for (const auto& cmd : shapes) {
      const Shape& shape = std::holds_alternative<FillCommand>(cmd) ? std::get<FillCommand>(cmd).shape
                                                                    : std::get<StrokeCommand>(cmd).shape;
      const Affine& t = std::holds_alternative<FillCommand>(cmd) ? std::get<FillCommand>(cmd).transform
                                                                 : std::get<StrokeCommand>(cmd).transform;
      Rect box = bounding_box(shape);
      // Mapping two opposite corners is enough while the transform neither rotates nor flips. The
      // box comes from the shape alone, so a stroke's width is not counted.
      Point a = t.apply(box.origin());
      Point b = t.apply(Point{box.x1, box.y1});
      EXPECT_GE(a.x, 110) << int(code);
      EXPECT_GE(a.y, 20) << int(code);
      EXPECT_LE(b.x, 146) << int(code);
      EXPECT_LE(b.y, 56) << int(code);
    }
  }
}

} // namespace
