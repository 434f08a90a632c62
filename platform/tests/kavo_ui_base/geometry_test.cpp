/*
 * Checks the edge cases of rectangles and the ordering of instants.
 */
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/instant.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

using kavo_ui::Rect;

TEST(Rect, ContainsIsHalfOpenAndNanIsOutside) {
  Rect r{0, 0, 10, 20};
  EXPECT_TRUE(r.contains({0, 0}));
  EXPECT_FALSE(r.contains({10, 5}));
  EXPECT_FALSE(r.contains({5, 20}));
  EXPECT_FALSE(r.contains({std::numeric_limits<double>::quiet_NaN(), 5}));
}

TEST(Rect, EdgeTouchingIntersectionHasZeroArea) {
  Rect a{0, 0, 10, 10};
  EXPECT_EQ(a.intersect(Rect{10, 0, 20, 10}).area(), 0.0);
  // These rectangles lie apart, so the plain corners would run from 30 back to 10 on both axes,
  // and multiplying -20 by -20 would give 400 instead of 0.
  EXPECT_EQ(a.intersect(Rect{30, 30, 40, 40}).area(), 0.0);
  EXPECT_EQ(a.intersect(Rect{5, 5, 20, 20}), (Rect{5, 5, 10, 10}));
}

TEST(Instant, OrdersBySecondsThenNanos) {
  EXPECT_LT((kavo_ui::Instant{1, 999}), (kavo_ui::Instant{2, 0}));
  EXPECT_LT((kavo_ui::Instant{2, 1}), (kavo_ui::Instant{2, 2}));
}

} // namespace
