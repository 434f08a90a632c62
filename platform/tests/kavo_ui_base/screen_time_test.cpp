#include <kavo_ui/screen_time.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;

const Instant start{1000, 0};

TEST(ScreenTime, AKeyDrawnInEveryFrameKeepsTheTimeItFirstShowed) {
  ScreenTime screen;
  screen.begin_frame(start);
  EXPECT_EQ(screen.shown_since("keep"), start);
  EXPECT_EQ(screen.shown_since("gone"), start);
  screen.begin_frame(start.after(400ms));
  EXPECT_EQ(screen.shown_since("keep"), start);
  EXPECT_EQ(screen.shown_since("keep"), start) << "drawn twice in one frame";
  EXPECT_EQ(screen.shown_since("new"), start.after(400ms));
  // "gone" was not drawn in the frame at 400 ms: it starts afresh.
  screen.begin_frame(start.after(800ms));
  EXPECT_EQ(screen.shown_since("gone"), start.after(800ms));
  EXPECT_EQ(screen.shown_since("keep"), start);
}

TEST(ScreenTime, AWakeHoldsForTheFrameThatAskedForIt) {
  ScreenTime screen;
  screen.begin_frame(start);
  EXPECT_FALSE(screen.next_wake());
  screen.wake_at(start.after(2s));
  screen.wake_at(start.after(1s));
  screen.wake_at(start.after(3s));
  EXPECT_EQ(screen.next_wake(), start.after(1s));
  screen.begin_frame(start.after(100ms));
  EXPECT_FALSE(screen.next_wake()) << "a widget no longer drawn wakes nobody";
}

} // namespace
