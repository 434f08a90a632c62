/*
 * Checks how a badge picks its colours, what size it takes in a column, and that it asks for
 * drawing until it has been marked drawn.
 */
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(Badge, TakesATonesColoursOrItsOwn) {
  Theme theme = Theme::dark();
  EXPECT_EQ(Badge::with_tone("Active", tone::positive).resolved_colors(theme), theme.colors.tone(tone::positive));
  // A tone number without colours of its own, such as 200, falls back to neutral.
  EXPECT_EQ(Badge::with_tone("?", 200).resolved_colors(theme), theme.colors.tone(tone::neutral));

  Color violet{0.5F, 0.3F, 0.9F, 1.0F};
  ToneColors own = Badge::with_color("Beta", violet).resolved_colors(theme);
  EXPECT_EQ(own.text, violet);
  // The fill's alpha is 0.18 although the given colour has 1.0, which the text keeps.
  EXPECT_EQ(own.fill.a, 0.18F);
}

TEST(Badge, KeepsItsNaturalSizeInAColumn) {
  Harness h;
  Column column;
  column.push(boxed(Badge::with_tone("Active", tone::positive)));
  h.layout(column, Size{500, 100});
  h.draw(column);

  // Six characters of 12 px text advance 36 px, with 9 px on either side.
  EXPECT_EQ(column.children()[0]->get_rect(), (Rect{0, 0, 54, 12 * 1.2 + 6}));
  EXPECT_EQ(h.drawn_texts(), std::vector<std::string>{"Active"});
}

TEST(Badge, AsksToBeDrawnUntilDrawn) {
  Badge badge = Badge::with_tone("New", tone::attention);
  EXPECT_TRUE(badge.needs_redraw());
  EXPECT_TRUE(badge.is_layout_dirty());
  badge.mark_drawn();
  EXPECT_FALSE(badge.needs_redraw());
  EXPECT_EQ(badge.accessibility()->name, "New");
}

} // namespace
