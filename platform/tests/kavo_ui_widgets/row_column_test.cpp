/*
 * Checks where rows and columns put their children, who gets the free width, and when a column
 * reports a changed structure. The geometry tests build a small tree, lay it out through the
 * harness at a fixed size and then compare rectangles given as left, top, right and bottom edges.
 * The rectangles are read only after that layout call, which sets them.
 */
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(RowColumn, NewOnesAreEmptyWithTheAlignmentUnset) {
  EXPECT_EQ(Row().child_count(), 0U);
  EXPECT_EQ(Column().child_count(), 0U);
  EXPECT_EQ(Row().cross_alignment(), FlexBox::alignment_unset);
  EXPECT_EQ(Column().cross_alignment(), 255);
  EXPECT_FALSE(Column().fills_width());
}

TEST(RowColumn, ASpacerPushesTheControlToTheRowsEnd) {
  Harness h;
  auto control = std::make_unique<Container>(Container().with_width(40).with_height(20));
  // Taken before the moves below. The unique_ptr changes hands but the container stays at the same
  // address, so the pointer remains good while the page lives.
  Container* control_ptr = control.get();
  Row row;
  row.push(boxed(Text("Wi-Fi").with_size(13))).push(boxed(Spacer())).push(std::move(control));
  Column page;
  page.push(boxed(std::move(row)));
  h.layout(page, Size{300, 100});

  // The control is 40 wide in a 300-pixel row, so it starts at 300 - 40 = 260.
  EXPECT_EQ(control_ptr->get_rect(), (Rect{260, 0, 300, 20}));
  // The label is centred on the row's cross axis.
  auto children = page.children()[0]->children();
  EXPECT_DOUBLE_EQ(children[0]->get_rect().y0, (20 - 15.6) / 2);
}

TEST(RowColumn, AColumnStretchesItsChildrenToItsWidth) {
  Harness h;
  Column column = Column().with_gap(6);
  column.push(boxed(Container().with_height(10))).push(boxed(Container().with_height(10)));
  h.layout(column, Size{240, 100});

  auto children = column.children();
  // Neither container sets a width, so 240 comes from the column. The second starts at 10 + 6 =
  // 16.
  EXPECT_EQ(children[0]->get_rect(), (Rect{0, 0, 240, 10}));
  EXPECT_EQ(children[1]->get_rect(), (Rect{0, 16, 240, 26}));
}

TEST(RowColumn, AFillWidthColumnTakesTheRowsFreeWidth) {
  Harness h;
  Row row;
  row.push(boxed(Container().with_width(50).with_height(10)));
  row.push(boxed(Column().with_fill_width(true).push(boxed(Text("a b c").with_size(10)))));
  h.layout(row, Size{300, 100});

  EXPECT_EQ(row.children()[1]->get_rect().x1, 300.0);
}

TEST(RowColumn, PushingAfterLayoutMarksTheStructureDirty) {
  Harness h;
  Column column;
  column.push(boxed(Spacer()));
  h.layout(column, Size{100, 100});
  // Taking the flag also clears it, so the second call returns false. Without this drain the last
  // check could pass on the first push alone.
  EXPECT_TRUE(column.take_structure_dirty());
  EXPECT_FALSE(column.take_structure_dirty());

  column.push(boxed(Text("late")));
  EXPECT_TRUE(column.is_layout_dirty());
  EXPECT_TRUE(column.take_structure_dirty());
}

} // namespace
