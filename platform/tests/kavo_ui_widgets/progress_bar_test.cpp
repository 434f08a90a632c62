/*
 * Checks a progress bar's label, its fraction, the drawn fill and when it asks for more frames.
 */
#include <kavo_ui/widgets/progress_bar.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(ProgressBar, ALabelSetTwiceKeepsTheSecond) {
  ProgressBar bar = ProgressBar(0.4F).with_label("Installing a").with_label_owned(std::string("Installing b"));
  EXPECT_EQ(bar.label(), "Installing b");
  // Called on a named bar with the result ignored, so the setter has to change the bar in place.
  bar.with_label("Installing c");
  EXPECT_EQ(bar.label(), "Installing c");
}

TEST(ProgressBar, ClampsItsFraction) {
  EXPECT_EQ(ProgressBar(1.5F).fraction(), 1.0F);
  EXPECT_EQ(ProgressBar(-0.5F).fraction(), 0.0F);
  // NaN fails every comparison, so a plain min and max clamp could let it through; it has to come
  // out as 0.
  EXPECT_EQ(ProgressBar(std::numeric_limits<float>::quiet_NaN()).fraction(), 0.0F);
}

TEST(ProgressBar, FillsItsTrackToTheFractionUnderItsLabel) {
  Harness h;
  ProgressBar bar = ProgressBar(0.25F).with_label("Charge");
  h.layout(bar, Size{400, 200});
  h.draw(bar);

  EXPECT_EQ(bar.get_rect().height(), 13 * 1.2 + 8 + 6);
  // A quarter of the 400-wide track is 100.
  EXPECT_EQ(bar.fill_rect().width(), 100.0);
  EXPECT_EQ(h.drawn_texts(), (std::vector<std::string>{"Charge", "25%"}));
  EXPECT_EQ(bar.accessibility()->value, "25%");
}

TEST(ProgressBar, AnIndeterminateBarAnimatesUnlessSuppressed) {
  ProgressBar still(0.5F);
  EXPECT_FALSE(still.needs_animation_frame());
  EXPECT_TRUE(still.needs_redraw());
  still.mark_drawn();
  EXPECT_FALSE(still.needs_redraw());

  Harness h;
  ProgressBar moving = ProgressBar::indeterminate().with_label("Preparing accelerator support");
  h.layout(moving, Size{300, 100});
  h.draw(moving);
  moving.mark_drawn();
  // Even just after being drawn, a moving bar still asks for the next frame, unlike the still bar
  // above.
  EXPECT_TRUE(moving.needs_animation_frame());
  EXPECT_TRUE(moving.needs_redraw());
  EXPECT_FALSE(moving.accessibility()->value);

  h.theme.reduced_motion = true;
  // The bar learns of reduced motion from the theme while drawing, so it takes another draw before
  // it stops asking for frames.
  h.draw(moving);
  moving.mark_drawn();
  EXPECT_FALSE(moving.needs_animation_frame());
  EXPECT_FALSE(moving.needs_redraw());
}

} // namespace
