/*
 * Checks how a container's fixed or maximum width shapes the layout, and that a container without
 * a child works as a spacer.
 */
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/text.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(Container, AFixedWidthHoldsItsChildAtThatWidth) {
  Harness h;
  Row row;
  row.push(boxed(Container::with_child(boxed(Text("a long label that wraps"))).with_width(220)));
  h.layout(row, Size{800, 200});

  const Widget* slot = row.children()[0];
  // The row offers 800, yet the slot stays at 220 and hands that same width to its text.
  EXPECT_EQ(slot->get_rect().width(), 220.0);
  EXPECT_EQ(slot->children()[0]->get_rect().width(), 220.0);
}

TEST(Container, WithoutAChildItIsAGap) {
  Harness h;
  Column column;
  column.push(boxed(Container().with_width(0).with_height(1)));
  column.push(boxed(Container().with_height(14)));
  h.layout(column, Size{300, 100});

  auto children = column.children();
  EXPECT_EQ(children[0]->get_rect(), (Rect{0, 0, 0, 1}));
  // With no width set it fills the column's 300, and it runs from y 1, where the first gap ends,
  // to 1 + 14 = 15.
  EXPECT_EQ(children[1]->get_rect(), (Rect{0, 1, 300, 15}));
}

TEST(Container, AMaximumWidthLimitsTheChild) {
  Harness h;
  Column column;
  column.push(boxed(Container::with_child(boxed(Text("content"))).with_max_width(1040)));
  h.layout(column, Size{1400, 200});
  EXPECT_EQ(column.children()[0]->get_rect().width(), 1040.0);
}

} // namespace
