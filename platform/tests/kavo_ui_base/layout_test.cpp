/*
 * Builds small flexbox trees, lays them out and compares the resulting rectangles with numbers
 * worked out by hand. Nodes are made from the leaves upward, because a parent is created from its
 * children's ids; compute() then lays out the root in an available size, and rect() reads absolute
 * positions. Text is measured through a callback with a fixed-advance measurer, so widths and line
 * breaks are exact. Cases that need a new tree clear the shared one and make new nodes, since ids
 * belong to the tree that made them. Further cases cover refused tree changes and the registry
 * between nodes and widgets.
 */
#include <kavo_ui/layout.hpp>
#include <kavo_ui/text.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

class LayoutTest : public ::testing::Test {
protected:
  NodeId leaf(Dimension width, Dimension height) {
    LayoutStyle s;
    s.width = width;
    s.height = height;
    return tree.new_leaf(s).value();
  }

  NodeId node(const LayoutStyle& style, std::vector<NodeId> children) {
    return tree.new_with_children(style, children).value();
  }

  // A leaf sized like a text of `chars` characters at 10 px with the
  // fixed-advance measurer (5 px a character, 12 px a line).
  NodeId text_leaf(std::string text) {
    // The string is captured by value so that it lives as long as the node's callback. Inside the
    // callback `text` is this string and hides the fixture's measurer of the same name, which is
    // reached through the context.
    return tree
        .new_leaf_with_measure(LayoutStyle{},
                               [text](MeasureContext& ctx) {
                                 TextStyle style;
                                 style.size = 10;
                                 // A width the layout has already settled goes before the width
                                 // merely on offer; whichever applies is where the text wraps.
                                 style.max_width = ctx.known_width ? ctx.known_width : ctx.available_width;
                                 auto m = ctx.text().measure(text, style);
                                 return Size{m.width, m.height};
                               })
        .value();
  }

  // A failed ASSERT leaves only this helper, and the test body carries on with its own checks.
  void compute(NodeId root, Size available) { ASSERT_TRUE(tree.compute_layout(root, available, text).has_value()); }

  Rect rect(NodeId n) { return tree.absolute_rect(n).value(); }

  LayoutTree tree;
  FixedAdvanceTextMeasurer text;
};

TEST_F(LayoutTest, FullWidthRowsOfScaledHeightStackInAColumn) {
  // The scale is applied to the styles, not to the available size. At scale 2 the rows are 528
  // wide and 80 high, while the root, which has no height of its own, still fills 800.
  for (double s : {1.0, 2.0}) {
    tree.clear();
    NodeId first = leaf(Dimension::percent(100), Dimension::points(40 * s));
    NodeId second = leaf(Dimension::percent(100), Dimension::points(40 * s));
    LayoutStyle column = LayoutStyle::column();
    column.width = Dimension::points(264 * s);
    NodeId root = node(column, {first, second});
    compute(root, Size{1280, 800});

    EXPECT_EQ(rect(first), (Rect{0, 0, 264 * s, 40 * s})) << "scale " << s;
    EXPECT_EQ(rect(second), (Rect{0, 40 * s, 264 * s, 80 * s})) << "scale " << s;
    // The location is relative to the parent; it equals the absolute position here because the
    // root starts at 0, 0.
    EXPECT_EQ(tree.layout(second)->location, (Point{0, 40 * s}));
    EXPECT_EQ(tree.layout(root)->size, (Size{264 * s, 800}));
  }
}

TEST_F(LayoutTest, GapsSeparateChildrenOnTheMainAxisOnly) {
  LayoutStyle column = LayoutStyle::column();
  column.row_gap = 10;
  column.column_gap = 99; // not the column's main axis
  NodeId a = leaf(Dimension::automatic(), Dimension::points(20));
  NodeId b = leaf(Dimension::automatic(), Dimension::points(20));
  NodeId c = leaf(Dimension::automatic(), Dimension::points(20));
  NodeId col = node(column, {a, b, c});

  LayoutStyle row;
  row.column_gap = 8;
  NodeId x = leaf(Dimension::points(30), Dimension::points(10));
  NodeId y = leaf(Dimension::points(30), Dimension::points(10));
  NodeId r = node(row, {x, y});

  LayoutStyle outer = LayoutStyle::column();
  NodeId root = node(outer, {col, r});
  compute(root, Size{400, 400});

  // Each child starts 10 below the end of the one before: 20 + 10 = 30, then 50 + 10 = 60, and the
  // column ends at 80. In the row the second child starts at 30 + 8 = 38.
  EXPECT_EQ(rect(b).y0, 30);
  EXPECT_EQ(rect(c).y0, 60);
  EXPECT_EQ(tree.layout(col)->size.height, 80);
  EXPECT_EQ(rect(y).x0, 38);
}

TEST_F(LayoutTest, MaxWidthCapsAStretchedChild) {
  LayoutStyle capped = LayoutStyle::column();
  capped.max_width = Dimension::points(1040);
  NodeId inner = leaf(Dimension::percent(100), Dimension::points(50));
  NodeId page = node(capped, {inner});
  NodeId root = node(LayoutStyle::column(), {page});
  compute(root, Size{1600, 900});

  // The page is cut from 1600 to 1040, and the child's 100 percent is taken of the capped width,
  // not of the root's.
  EXPECT_EQ(rect(page), (Rect{0, 0, 1040, 50}));
  EXPECT_EQ(rect(inner), (Rect{0, 0, 1040, 50}));

  // The same tree can be laid out again at another size. 700 is below the cap, so the cap has no
  // effect.
  compute(root, Size{700, 900});
  EXPECT_EQ(rect(page).width(), 700);
}

TEST_F(LayoutTest, GrowingChildrenShareTheFreeSpace) {
  // label | spacer | 220-wide control: the control ends at the row's end.
  NodeId label = leaf(Dimension::points(100), Dimension::points(20));
  LayoutStyle spacer_style;
  spacer_style.flex_grow = 1;
  NodeId spacer = tree.new_leaf(spacer_style).value();
  NodeId control = leaf(Dimension::points(220), Dimension::points(30));
  NodeId row = node(LayoutStyle{}, {label, spacer, control});
  // The spacer takes what the fixed widths leave: 500 - 100 - 220 = 180, from 100 to 280.
  compute(row, Size{500, 30});

  EXPECT_EQ(rect(spacer), (Rect{100, 0, 280, 30}));
  EXPECT_EQ(rect(control), (Rect{280, 0, 500, 30}));

  // Grow factors 1 and 3 split 400 as 100 and 300; a max width sends the
  // rest to the other child.
  tree.clear();
  LayoutStyle one;
  one.flex_grow = 1;
  LayoutStyle three;
  three.flex_grow = 3;
  NodeId a = tree.new_leaf(one).value();
  NodeId b = tree.new_leaf(three).value();
  NodeId r = node(LayoutStyle{}, {a, b});
  compute(r, Size{400, 10});
  EXPECT_EQ(rect(a).width(), 100);
  EXPECT_EQ(rect(b).width(), 300);

  three.max_width = Dimension::points(120);
  // The style is replaced on the existing node and shows with the next compute. The second child's
  // share of 300 is held at 120, so the first gets 400 - 120 = 280.
  ASSERT_TRUE(tree.set_style(b, three).has_value());
  compute(r, Size{400, 10});
  EXPECT_EQ(rect(a).width(), 280);
  EXPECT_EQ(rect(b).width(), 120);
}

TEST_F(LayoutTest, ALongLabelShrinksAndWrapsBesideAFixedControl) {
  // 30 characters of 5 px: 150 px on one line; 100 px are left beside the
  // control, so the label wraps after its second word.
  NodeId label = text_leaf("aaaaaaaaa bbbbbbbbb cccccccccc");
  LayoutStyle control_style;
  control_style.width = Dimension::points(100);
  control_style.height = Dimension::points(20);
  // Label and control together are 250 wide in a row of 200. As the control may not shrink, the
  // label gives up all 50.
  control_style.flex_shrink = 0;
  NodeId control = tree.new_leaf(control_style).value();
  LayoutStyle row;
  // The default stretch would make the label as high as the row, 100, and hide the height of its
  // wrapped lines.
  row.align_items = Align::Start;
  NodeId r = node(row, {label, control});
  compute(r, Size{200, 100});

  EXPECT_EQ(rect(label).width(), 100);
  EXPECT_EQ(rect(label).height(), 24); // two lines of 12 px
  EXPECT_EQ(rect(control), (Rect{100, 0, 200, 20}));
}

TEST_F(LayoutTest, AWrappingRowMovesWhatDoesNotFitAtItsSmallestToTheNextLine) {
  // label (30 characters, widest word 10) | spacer | 100 × 20 control that
  // never shrinks, 4 apart, lines 6 apart. The label wraps first; the
  // control moves down only when even the widest word does not fit beside it,
  // and the label then takes its first line at the width it wraps to there.
  struct Case {
    std::string name;
    double width;
    Rect label;
    Rect control;
    double height;
  };
  // At 300 the spacer gets 300 - 150 - 100 - 8 = 42, so the control starts at 200. At 200 the
  // label has 92 left, less than the 95 of two words, and takes three lines. At 140 the smallest
  // sizes need 50 + 100 + 8 = 158, so the control moves down, to 24 + 6 = 30. At 80 one word fits
  // per line, and the control keeps its 100 and sticks out.
  const std::vector<Case> cases = {
      {"room for all: one line, as without wrapping", 300, Rect{0, 4, 150, 16}, Rect{200, 0, 300, 20}, 20},
      {"the label wraps beside the control", 200, Rect{0, 0, 92, 36}, Rect{100, 8, 200, 28}, 36},
      {"the widest word and the control do not fit: the control moves down",
       140,
       Rect{0, 0, 95, 24},
       Rect{0, 30, 100, 50},
       50},
      {"a line narrower than the control still holds it whole", 80, Rect{0, 0, 50, 36}, Rect{0, 42, 100, 62}, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.clear();
    NodeId label = text_leaf("aaaaaaaaa bbbbbbbbb cccccccccc");
    LayoutStyle spacer_style;
    spacer_style.flex_grow = 1;
    // Lets the spacer count as nothing when the row decides what fits, so that only the widest
    // word, the control and the two gaps matter.
    spacer_style.min_width = Dimension::points(0);
    NodeId spacer = tree.new_leaf(spacer_style).value();
    LayoutStyle control_style;
    control_style.width = Dimension::points(100);
    control_style.height = Dimension::points(20);
    control_style.flex_shrink = 0;
    NodeId control = tree.new_leaf(control_style).value();
    LayoutStyle row;
    row.wrap = true;
    row.align_items = Align::Center;
    row.column_gap = 4;
    row.row_gap = 6;
    NodeId r = node(row, {label, spacer, control});
    LayoutStyle page = LayoutStyle::column();
    // The width is set on a page around the row, so the row breaks at the width its parent gives
    // it and not at the 500 offered to the root.
    page.width = Dimension::points(c.width);
    NodeId root = node(page, {r});
    compute(root, Size{500, 500});

    EXPECT_EQ(rect(label), c.label);
    EXPECT_EQ(rect(control), c.control);
    EXPECT_EQ(rect(r).height(), c.height);
    EXPECT_LE(rect(label).x1, c.width);
  }
}

TEST_F(LayoutTest, AWrappedRowWithoutAWidthOfItsOwnBreaksAtTheWidthItMayTake) {
  // Three 60-wide boxes 10 apart in a row that sizes itself inside a
  // 150-wide row: two fit on the first line, the third goes below.
  std::vector<NodeId> boxes;
  for (int i = 0; i < 3; ++i) {
    LayoutStyle box;
    box.width = Dimension::points(60);
    box.height = Dimension::points(20);
    // Boxes that cannot shrink make the row break instead of squeezing all three onto one line.
    box.flex_shrink = 0;
    boxes.push_back(tree.new_leaf(box).value());
  }
  LayoutStyle inner;
  inner.wrap = true;
  inner.column_gap = 10;
  inner.row_gap = 5;
  NodeId buttons = node(inner, boxes);
  LayoutStyle outer;
  // Keeps the inner row at its own height; stretching would hide the 20 + 5 + 20 = 45 checked
  // below.
  outer.align_items = Align::Start;
  outer.width = Dimension::points(150);
  NodeId r = node(outer, {buttons});
  compute(r, Size{500, 500});

  EXPECT_EQ(rect(boxes[0]), (Rect{0, 0, 60, 20}));
  EXPECT_EQ(rect(boxes[1]), (Rect{70, 0, 130, 20}));
  EXPECT_EQ(rect(boxes[2]), (Rect{0, 25, 60, 45}));
  // Two boxes and a gap take 60 + 10 + 60 = 130, and a third would need 200 of the 150. The row
  // ends up as wide as its longest line, not as wide as its parent.
  EXPECT_EQ(rect(buttons), (Rect{0, 0, 130, 45}));
}

TEST_F(LayoutTest, CrossAxisAlignmentPlacesChildren) {
  struct Case {
    Align align;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {Align::Start, Rect{0, 0, 40, 20}},
      {Align::Center, Rect{0, 40, 40, 60}},
      {Align::End, Rect{0, 80, 40, 100}},
      {Align::Stretch, Rect{0, 0, 40, 100}},
  };
  for (const auto& c : cases) {
    tree.clear();
    LayoutStyle child_style;
    child_style.width = Dimension::points(40);
    child_style.align_self = c.align;
    // The height of 20 comes from measuring, not from the style, so Stretch is free to replace it
    // with the row's 100. Center leaves (100 - 20) / 2 = 40 above the child.
    NodeId child = tree.new_leaf_with_measure(child_style, [](MeasureContext&) { return Size{40, 20}; }).value();
    NodeId r = node(LayoutStyle{}, {child});
    compute(r, Size{100, 100});
    EXPECT_EQ(rect(child), c.expected) << static_cast<int>(c.align);
  }
}

TEST_F(LayoutTest, PaddingInsetsChildrenAndPercentResolvesAgainstTheInnerSize) {
  LayoutStyle padded = LayoutStyle::column();
  // The edges are left, right, top and bottom. The inner width is 230 - 10 - 20 = 200, so 50
  // percent is 100 and the child spans 10 to 110.
  padded.padding = Edges{10, 20, 5, 15};
  NodeId child = leaf(Dimension::percent(50), Dimension::points(10));
  NodeId root = node(padded, {child});
  compute(root, Size{230, 100});
  EXPECT_EQ(rect(child), (Rect{10, 5, 110, 15}));
}

TEST_F(LayoutTest, ScrollContainerOffsetsAndClipsItsContent) {
  LayoutStyle rows = LayoutStyle::column();
  std::vector<NodeId> items;
  for (int i = 0; i < 5; ++i) {
    items.push_back(leaf(Dimension::percent(100), Dimension::points(40)));
  }
  NodeId content = node(rows, items);
  LayoutStyle scroll = LayoutStyle::column();
  scroll.overflow = Overflow::Scroll;
  scroll.height = Dimension::points(100);
  NodeId viewport = node(scroll, {content});
  LayoutStyle frame = LayoutStyle::column();
  frame.padding.top = 50;
  NodeId root = node(frame, {viewport});

  // The offset is set before the layout, which applies it and limits it to the range the content
  // allows.
  ASSERT_TRUE(tree.set_scroll_offset(viewport, Point{0, 30}).has_value());
  compute(root, Size{300, 400});

  // The content keeps its natural height instead of shrinking to the viewport.
  EXPECT_EQ(rect(content), (Rect{0, 20, 300, 220}));
  EXPECT_EQ(tree.layout(viewport)->content_size, (Size{300, 200}));
  EXPECT_EQ(tree.layout(viewport)->scroll_offset, (Point{0, 30}));
  // The viewport covers 50 to 150 and the content starts at 50 - 30 = 20. The first item, 20 to
  // 60, is cut to 50 to 60; the second lies fully inside; the last, 180 to 220, is out of view and
  // has no visible area.
  EXPECT_EQ(tree.visible_rect(items[0]), (Rect{0, 50, 300, 60}));
  EXPECT_EQ(tree.visible_rect(items[1]), (Rect{0, 60, 300, 100}));
  EXPECT_EQ(tree.visible_rect(items[4])->area(), 0.0);

  // Scrolling past the end stops at the last full viewport.
  ASSERT_TRUE(tree.set_scroll_offset(viewport, Point{0, 500}).has_value());
  compute(root, Size{300, 400});
  // Content of 200 in a viewport of 100 can scroll by 100 at most, so 500 is cut to 100. The
  // content then starts at -50, which puts the last item at 110 to 150.
  EXPECT_EQ(tree.layout(viewport)->scroll_offset, (Point{0, 100}));
  EXPECT_EQ(tree.visible_rect(items[4]), (Rect{0, 110, 300, 150}));
}

TEST_F(LayoutTest, ScrollContainerShrinksIntoABoundedParent) {
  LayoutStyle rows = LayoutStyle::column();
  std::vector<NodeId> items;
  for (int i = 0; i < 10; ++i) {
    items.push_back(leaf(Dimension::automatic(), Dimension::points(40)));
  }
  NodeId content = node(rows, items);
  LayoutStyle scroll = LayoutStyle::column();
  scroll.overflow = Overflow::Scroll;
  // The viewport has no height of its own: it shrinks from the 400 of its ten items to the
  // parent's 300, while the content inside keeps the full 400 and can be scrolled.
  NodeId viewport = node(scroll, {content});
  LayoutStyle frame = LayoutStyle::column();
  frame.height = Dimension::points(300);
  NodeId root = node(frame, {viewport});
  compute(root, Size{200, 1000});

  EXPECT_EQ(rect(viewport), (Rect{0, 0, 200, 300}));
  EXPECT_EQ(rect(content).height(), 400);
}

TEST_F(LayoutTest, ARootWithAutoSizeFillsTheAvailableSpace) {
  NodeId root = tree.new_leaf(LayoutStyle{}).value();
  compute(root, Size{640, 480});
  EXPECT_EQ(rect(root), (Rect{0, 0, 640, 480}));
  // Neither an id the tree never gave out nor a default-made id is a node, and asking for its
  // layout gives no value.
  EXPECT_FALSE(tree.layout(NodeId{999}).has_value());
  EXPECT_FALSE(tree.layout(NodeId{}).has_value());
}

TEST_F(LayoutTest, NodeCreationCanBeRefusedForTests) {
  // One more creation is allowed, and after it both ways of making a node are refused until
  // allow_all_creations() is called.
  tree.refuse_creations_after(1);
  EXPECT_TRUE(tree.new_leaf(LayoutStyle{}).has_value());
  auto refused = tree.new_leaf(LayoutStyle{});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, LayoutError::Kind::CreationRefused);
  EXPECT_FALSE(tree.new_with_children(LayoutStyle{}, {}).has_value());
  tree.clear(); // the refusal outlives a clear
  EXPECT_FALSE(tree.new_leaf(LayoutStyle{}).has_value());
  tree.allow_all_creations();
  EXPECT_TRUE(tree.new_leaf(LayoutStyle{}).has_value());
}

TEST_F(LayoutTest, RefusesChildListsThatBreakTheTree) {
  NodeId a = tree.new_leaf(LayoutStyle{}).value();
  NodeId b = tree.new_leaf(LayoutStyle{}).value();
  NodeId parent = node(LayoutStyle{}, {a});

  // The child already belongs to `parent`, and a node may have one parent at a time. The count of
  // 3 below is the two leaves and that parent.
  auto second_parent = tree.new_with_children(LayoutStyle{}, {a});
  ASSERT_FALSE(second_parent.has_value());
  EXPECT_EQ(second_parent.error().kind, LayoutError::Kind::InvalidChild);
  EXPECT_EQ(tree.node_count(), 3U); // nothing created for the refused list

  // The three lists would make a loop through the parent, make a node its own child, and name one
  // child twice.
  EXPECT_FALSE(tree.set_children(a, std::vector<NodeId>{parent}).has_value());
  EXPECT_FALSE(tree.set_children(a, std::vector<NodeId>{a}).has_value());
  EXPECT_FALSE(tree.set_children(parent, std::vector<NodeId>{b, b}).has_value());
  EXPECT_EQ(tree.add_child(parent, NodeId{77}).error().kind, LayoutError::Kind::UnknownNode);

  // Moving a child: replacing the first parent's list frees it.
  ASSERT_TRUE(tree.set_children(parent, std::vector<NodeId>{b}).has_value());
  EXPECT_FALSE(tree.parent(a).has_value());
  // A node without a parent may be added anywhere that makes no loop, here under its former
  // sibling's place in the tree.
  EXPECT_TRUE(tree.add_child(b, a).has_value());
  EXPECT_EQ(tree.parent(a), b);
}

TEST(WidgetRegistry, MapsNodesToWidgets) {
  WidgetRegistry registry;
  // Made-up addresses serve as plain keys; they point to no widget, so nothing here may follow
  // them.
  auto* first = reinterpret_cast<Widget*>(0x1000);
  auto* second = reinterpret_cast<Widget*>(0x2000);
  registry.register_widget(NodeId{3}, first);
  registry.register_widget(NodeId{5}, second);
  registry.register_widget(NodeId{3}, second); // registering again replaces

  EXPECT_EQ(registry.widget(NodeId{3}), second);
  EXPECT_EQ(registry.widget(NodeId{4}), nullptr);
  EXPECT_EQ(registry.node_of(second), NodeId{3});
  // Replacing the widget of node 3 also removes the way back from the old widget, so both
  // directions agree. The second widget was registered for node 5 and then for node 3, and
  // node_of() answers 3.
  EXPECT_FALSE(registry.node_of(first).has_value());
  registry.clear();
  EXPECT_EQ(registry.size(), 0U);
}

} // namespace
