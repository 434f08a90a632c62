// The forwarding that every toolkit container shares.

#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

// A leaf that counts what its parent passes on. It is 10 points high with no width of its own, and
// a test sets capture to make it claim the pointer.
class Probe : public Widget {
public:
  int events = 0;
  int syncs = 0;
  int commits = 0;
  bool capture = false;
  Rect rect;

  NodeId build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) override {
    LayoutStyle style;
    style.height = Dimension::points(10);
    return leaf_node(tree, registry, *this, style);
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    rect = node_rect(tree, node, x, y);
  }
  void draw(Scene&, Affine, TextRenderer&, const Theme&, const PaintContext&) override {}
  void handle_event(const Event&, EventContext&) override { ++events; }
  void sync(StateDocument&, SyncContext&) override { ++syncs; }
  void on_commit() override { ++commits; }
  bool wants_pointer_capture() const override { return capture; }
  std::string_view type_name() const override { return "Probe"; }
  Rect get_rect() const override { return rect; }
};

struct Fixture {
  Column column;
  // Both pointers are borrowed from the column, which owns the probes.
  Probe* first;
  Probe* second;

  Fixture() {
    auto a = std::make_unique<Probe>();
    auto b = std::make_unique<Probe>();
    first = a.get();
    second = b.get();
    column.push(std::move(a)).push(std::move(b));
  }
};

TEST(ParentWidget, PointerEventsGoOnlyToTheChildHoldingThePointer) {
  Fixture f;
  // The column has not been laid out, so the counts show what the container forwards without
  // regard to where the children lie.
  Harness::move_to(f.column, Point{1, 1});
  EXPECT_EQ(f.first->events, 1);
  EXPECT_EQ(f.second->events, 1);

  f.second->capture = true;
  EXPECT_TRUE(holds_pointer(f.column));
  Harness::press(f.column, Point{1, 1});
  EXPECT_EQ(f.first->events, 1);
  EXPECT_EQ(f.second->events, 2);

  // Keys still reach every child; each decides by its own focus.
  Harness::dispatch(f.column, Event{Event::KeyPress{KeyCode::Enter, false, {}, {}}});
  EXPECT_EQ(f.first->events, 2);
  EXPECT_EQ(f.second->events, 3);
}

TEST(ParentWidget, PassesARoutedEventOnlyToTheChildrenOnTheRoute) {
  Fixture f;
  EventContext context;
  // The route names the container itself and then the child. The first probe is left out and must
  // see nothing.
  context.set_route({&f.column, f.second});
  f.column.handle_event(Event{Event::PointerMove{Point{1, 15}}}, context);
  EXPECT_EQ(f.first->events, 0);
  EXPECT_EQ(f.second->events, 1);
}

TEST(ParentWidget, PassesSyncAndCommitToEveryChild) {
  Fixture f;
  StateDocument document;
  SyncContext context;
  f.column.sync(document, context);
  f.column.on_commit();
  EXPECT_EQ(f.first->syncs + f.second->syncs, 2);
  EXPECT_EQ(f.first->commits + f.second->commits, 2);
}

TEST(ParentWidget, PlacesChildrenRelativeToItsOwnOrigin) {
  Fixture f;
  Harness h;
  Column outer;
  // Moving the column hands over its child pointers but leaves the probes in place on the heap, so
  // f.second stays usable while outer lives.
  outer.push(boxed(Probe())).push(boxed(std::move(f.column)));
  h.layout(outer, Size{100, 100});
  // The loose probe takes y 0 to 10, the inner column starts at 10, and its second child therefore
  // lies at 20 to 30.
  EXPECT_EQ(f.second->get_rect(), (Rect{0, 20, 100, 30}));
}

} // namespace
