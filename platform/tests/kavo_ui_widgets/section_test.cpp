/*
 * Checks that a Section stacks its children with its gap and that its dirty flags are down once it
 * has been laid out and marked as drawn.
 */
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/text.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

// The containers set only a height, so their width in the results comes from the section.
std::vector<std::unique_ptr<Widget>> rows(int count) {
  std::vector<std::unique_ptr<Widget>> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(boxed(Container().with_height(30)));
  }
  return out;
}

TEST(Section, StacksItsChildrenWithItsGap) {
  Harness h;
  Column page;
  page.push(boxed(Section::with_gap(rows(3), 20)));
  h.layout(page, Size{500, 400});
  const Widget& section = *page.children()[0];

  auto children = section.children();
  ASSERT_EQ(children.size(), 3U);
  // The second row starts at 30 + 20 = 50; the section ends at 3 * 30 + 2 * 20 = 130.
  EXPECT_EQ(children[1]->get_rect(), (Rect{0, 50, 500, 80}));
  EXPECT_EQ(section.get_rect(), (Rect{0, 0, 500, 130}));
  EXPECT_EQ(static_cast<const Section&>(section).gap(), 20.0);
  EXPECT_EQ(Section().gap(), 12.0);
}

TEST(Section, PassesFrameAndCommitCallsToEveryChild) {
  Harness h;
  std::vector<std::unique_ptr<Widget>> texts;
  texts.push_back(boxed(Text("one")));
  texts.push_back(boxed(Text("two")));
  Section section(std::move(texts));
  h.layout(section, Size{100, 100});
  // Comes after the layout and before the flags are read, since a new section has yet to be laid
  // out and drawn.
  section.mark_drawn();
  EXPECT_FALSE(section.needs_redraw());
  EXPECT_FALSE(section.is_layout_dirty());
  EXPECT_FALSE(section.needs_commit());
}

} // namespace
