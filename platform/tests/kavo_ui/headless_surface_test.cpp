/*
 * Checks what HeadlessSurface::wait returns in each way it can end: at a deadline, on a wake, or
 * because input is queued. Deadlines are steady-clock times at an offset from now, so a negative
 * offset has already passed and lets a test look at the queue without blocking.
 */
#include <kavo_ui/surface.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;

Instant in(std::chrono::steady_clock::duration d) {
  return Instant::from_steady(std::chrono::steady_clock::now() + d);
}

TEST(HeadlessSurface, AWaitEndsAtItsDeadline) {
  HeadlessSurface surface;
  SurfaceInput input = surface.wait(in(-1s));
  EXPECT_TRUE(input.events.empty());
  EXPECT_FALSE(input.close_requested);
}

TEST(HeadlessSurface, AWakeFromAnotherThreadEndsAWait) {
  HeadlessSurface surface;
  std::thread waker([&] { surface.wake(); });
  // Ends long before the deadline once woken; a wake that came first counts.
  SurfaceInput input = surface.wait(in(60s));
  waker.join();
  EXPECT_TRUE(input.events.empty());
}

TEST(HeadlessSurface, HandsOverPushedInputOnce) {
  HeadlessSurface surface(SurfaceSize{640, 480, 1.5});
  surface.push_event(Event{Event::TextInput{"a"}});
  surface.resize(SurfaceSize{320, 240, 2.0});
  surface.request_close();
  // Without a deadline, only the input queued above can end this wait. The second wait shows that
  // the event and the close request were used up.
  SurfaceInput input = surface.wait(std::nullopt);
  ASSERT_EQ(input.events.size(), 1U);
  EXPECT_TRUE(input.resized);
  EXPECT_TRUE(input.close_requested);
  EXPECT_EQ(surface.size(), (SurfaceSize{320, 240, 2.0}));

  SurfaceInput again = surface.wait(in(-1s));
  EXPECT_TRUE(again.events.empty());
  EXPECT_FALSE(again.close_requested);
}

} // namespace
