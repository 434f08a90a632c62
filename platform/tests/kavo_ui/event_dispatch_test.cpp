/*
 * Checks which of two sibling boxes receive a forwarded event: those on the route, the topmost one
 * when there is no route, or every one for moves and window focus.
 */
#include "test_widgets.hpp"

#include <kavo_ui/event_dispatch.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using kavo_ui::test::Box;

struct Pair {
  // Declared before the boxes because members are initialised in order and both boxes take it. The
  // child pointers refer to this object's own boxes, so a copy would still point at the
  // original's.
  std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
  Box a{"a", journal};
  Box b{"b", journal};
  std::vector<Widget*> children{&a, &b};
};

Event press_at(double x, double y) {
  return Event{Event::PointerButtonChange{PointerButton::Primary, true, Point{x, y}}};
}

TEST(ForwardEvent, FollowsTheRoute) {
  Pair p;
  EventContext context;
  context.set_route({&p.b});
  forward_event(p.children, Event{Event::KeyPress{}}, context);
  EXPECT_TRUE(p.a.received.empty());
  EXPECT_EQ(p.b.received.size(), 1U);
}

TEST(ForwardEvent, WithoutARouteTheTopmostChildFirstAndStopsWhenHandled) {
  Pair p;
  p.a.rect = p.b.rect = Rect{0, 0, 10, 10}; // b lies over a
  EventContext context;
  forward_event(p.children, press_at(5, 5), context);
  EXPECT_TRUE(p.b.pressed);
  EXPECT_TRUE(p.a.received.empty());
}

TEST(ForwardEvent, PointerMovesReachEveryRoutedChildEvenWhenHandled) {
  Pair p;
  EventContext context;
  context.set_handled();
  context.set_route({&p.a, &p.b});
  forward_event(p.children, Event{Event::PointerMove{Point{1, 1}}}, context);
  EXPECT_EQ(p.a.count_moves(), 1U);
  EXPECT_EQ(p.b.count_moves(), 1U);

  EventContext focus_context;
  focus_context.set_handled();
  forward_event(p.children, Event{Event::WindowFocus{false}}, focus_context);
  // One move from before plus this focus change, which arrived although handled and without a
  // route.
  EXPECT_EQ(p.a.received.size(), 2U);
}

} // namespace
