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

// Scrolled out of view, a control is not drawn but still on its page.
TEST(ScreenTime, AKeyStillThereButNotDrawnKeepsTheTimeItFirstShowed) {
  ScreenTime screen;
  screen.begin_frame(start);
  EXPECT_EQ(screen.shown_since("keep"), start);
  screen.begin_frame(start.after(400ms));
  EXPECT_EQ(screen.keep("keep"), start);
  EXPECT_EQ(screen.keep("never drawn"), std::nullopt) << "what was never drawn was never seen";
  screen.begin_frame(start.after(800ms));
  EXPECT_EQ(screen.shown_since("keep"), start) << "drawn again";
  EXPECT_EQ(screen.shown_since("never drawn"), start.after(800ms));
  // Neither drawn nor there in the frame at 1200 ms: it went.
  screen.begin_frame(start.after(1200ms));
  screen.begin_frame(start.after(1600ms));
  EXPECT_EQ(screen.keep("keep"), std::nullopt);
  EXPECT_EQ(screen.shown_since("keep"), start.after(1600ms));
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
