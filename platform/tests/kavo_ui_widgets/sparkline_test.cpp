/*
 * Checks how a sparkline maps its values to points inside its own size, and that it needs two
 * values before it draws anything.
 */
#include <kavo_ui/widgets/sparkline.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(Sparkline, ScalesValuesBetweenItsBounds) {
  Harness h;
  Sparkline line = Sparkline({0.0F, 50.0F, 100.0F, NAN}).with_upper_bound(100).with_size(320, 56);
  h.layout(line, Size{500, 200});

  auto points = line.points();
  ASSERT_EQ(points.size(), 4U);
  // Two pixels of room above and below for the line's width.
  EXPECT_EQ(points[0], (Point{0, 54}));
  // The drawable height is 56 - 2 * 2 = 52, so 50 of 100 lies at 54 - 26 = 28. Four values leave
  // three gaps of 320 / 3 across the width.
  EXPECT_EQ(points[1], (Point{320.0 / 3, 28}));
  EXPECT_EQ(points[2], (Point{320.0 * 2 / 3, 2}));
  // NAN is kept as a point and placed at the lower bound, so the values after it would not shift
  // along x.
  EXPECT_EQ(points[3].y, 54.0);
}

TEST(Sparkline, DrawsALineOverAFillOnlyWithTwoValues) {
  Harness h;
  Sparkline one({42.0F});
  h.layout(one, Size{200, 100});
  h.draw(one);
  EXPECT_TRUE(h.scene.empty());

  Sparkline two({10.0F, 20.0F});
  h.layout(two, Size{200, 100});
  h.draw(two);
  EXPECT_EQ(h.scene.all<FillCommand>().size(), 1U);
  ASSERT_EQ(h.scene.all<StrokeCommand>().size(), 1U);
  EXPECT_EQ(h.scene.all<StrokeCommand>()[0]->brush.color, h.theme.colors.accent);
}

} // namespace
