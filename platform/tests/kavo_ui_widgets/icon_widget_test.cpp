/*
 * Checks an icon's size, glyph placement and colours, and that its layout stays dirty until it has
 * been placed.
 */
#include <kavo_ui/widgets/icon_widget.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(IconWidget, DrawsItsGlyphInsideItsPadding) {
  Harness h;
  Color tile = Color::hex(0x2A2E35);
  IconWidget icon = IconWidget(9).with_size(34).with_padding(3).with_background(tile);
  h.layout(icon, Size{200, 200});
  h.draw(icon);

  // The icon keeps its own size in the 200 on offer: 34 plus 3 of padding on both sides is 40, and
  // the glyph fills the square from 3 to 37.
  EXPECT_EQ(icon.get_rect(), (Rect{0, 0, 40, 40}));
  auto glyphs = h.scene.all<IconCommand>();
  ASSERT_EQ(glyphs.size(), 1U);
  EXPECT_EQ(glyphs[0]->code, 9);
  EXPECT_EQ(glyphs[0]->square, (Rect{3, 3, 37, 37}));
  // No colour was set, so the theme's primary text colour is used.
  EXPECT_EQ(glyphs[0]->color, h.theme.colors.text_primary);
  ASSERT_EQ(h.scene.all<FillCommand>().size(), 1U);
  EXPECT_EQ(h.scene.all<FillCommand>()[0]->brush.color, tile);
}

TEST(IconWidget, NeedsLayoutUntilPlaced) {
  IconWidget icon(3);
  EXPECT_TRUE(icon.is_layout_dirty());
  Harness h;
  h.layout(icon, Size{100, 100});
  EXPECT_FALSE(icon.is_layout_dirty());
}

} // namespace
