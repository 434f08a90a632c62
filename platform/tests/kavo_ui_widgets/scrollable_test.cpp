#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

// A 300-pixel view of a column of ten 100-pixel rows, the last a button.
struct ScrolledPage {
  Scrollable* scroll = nullptr;
  Button* last = nullptr;
  std::unique_ptr<Driven> tree;

  ScrolledPage() {
    Column rows;
    for (int i = 0; i < 9; ++i) {
      rows.push(boxed(Container().with_height(100)));
    }
    auto button = std::make_unique<Button>(Button("last", "Last").with_size(80, 100));
    last = button.get();
    rows.push(std::move(button));
    auto owned = std::make_unique<Scrollable>(boxed(std::move(rows)));
    scroll = owned.get();
    Container frame = Container::with_child(std::move(owned)).with_height(300);
    Column page;
    page.push(boxed(std::move(frame)));
    tree = std::make_unique<Driven>(boxed(std::move(page)));
  }
};

TEST(Scrollable, TheWheelScrollsWithinTheContent) {
  ScrolledPage p;
  EXPECT_EQ(p.scroll->get_rect().height(), 300.0);
  EXPECT_EQ(p.scroll->content_height(), 1000.0);
  EXPECT_EQ(p.scroll->max_offset(), 700.0);

  p.tree->driver->scroll(Point{100, 100}, 0, 120);
  EXPECT_EQ(p.scroll->offset(), 120.0);
  EXPECT_EQ(p.last->get_rect().y0, 900.0 - 120.0);

  p.tree->driver->scroll(Point{100, 100}, 0, 5000);
  EXPECT_EQ(p.scroll->offset(), 700.0);
  p.tree->driver->scroll(Point{100, 100}, 0, -5000);
  EXPECT_EQ(p.scroll->offset(), 0.0);
  // Outside the view the wheel does nothing.
  p.tree->driver->scroll(Point{100, 400}, 0, 120);
  EXPECT_EQ(p.scroll->offset(), 0.0);
}

TEST(Scrollable, DraggingTheThumbScrolls) {
  ScrolledPage p;
  Rect thumb = p.scroll->thumb_rect().value();
  EXPECT_EQ(thumb.height(), 90.0);
  Point grip = center(thumb);
  p.tree->driver->move_pointer(grip);
  p.tree->driver->press(grip);
  // The thumb travels 210 pixels for 700 of content.
  p.tree->driver->move_pointer(Point{grip.x, grip.y + 105});
  EXPECT_NEAR(p.scroll->offset(), 350.0, 1e-9);
  p.tree->driver->move_pointer(Point{grip.x, grip.y + 1000});
  p.tree->driver->release(Point{grip.x, grip.y + 1000});
  EXPECT_EQ(p.scroll->offset(), 700.0);
}

TEST(Scrollable, ShowsAWidgetThatTakesTheFocus) {
  ScrolledPage p;
  p.tree->driver->key(KeyCode::Tab);
  ASSERT_TRUE(p.last->is_focused());
  p.tree->driver->pump();
  EXPECT_EQ(p.scroll->offset(), 700.0);
  Rect shown = p.last->get_rect();
  EXPECT_GE(shown.y0, p.scroll->get_rect().y0);
  EXPECT_LE(shown.y1, p.scroll->get_rect().y1);
}

TEST(Scrollable, ClipsItsChildrenAndReportsItself) {
  ScrolledPage p;
  const Scene& scene = p.tree->driver->scene();
  EXPECT_EQ(scene.all<PushClipCommand>().size(), 1U);
  // Rows wholly below the view are not drawn.
  EXPECT_EQ(scene.all<TextCommand>().size(), 0U);
  EXPECT_EQ(p.scroll->as_any(), p.scroll);
  EXPECT_EQ(p.scroll->child_clip_rect(), p.scroll->get_rect());
  auto record = p.scroll->accessibility();
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->name || record->id || record->value || record->description);
}

} // namespace
