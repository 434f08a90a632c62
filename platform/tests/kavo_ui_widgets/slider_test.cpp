/*
 * Drives a slider with pointer, drag and key input and checks the value it records, either in the
 * state document or in a state cell. OneSlider builds a driven tree around one slider and keeps a
 * borrowed pointer to it, so a test can aim at a fraction of the track and then read both the
 * widget and the record. The last test works on a bare slider, because pointer capture needs just
 * a layout, a press and a release.
 */
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/slider.hpp>

#include "widget_harness.hpp"

#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

struct OneSlider {
  Slider* slider = nullptr;
  std::unique_ptr<Driven> tree;

  explicit OneSlider(Slider made) {
    auto owned = std::make_unique<Slider>(std::move(made));
    // Taken before ownership moves into the tree. Moving the unique_ptr leaves the Slider where it
    // is on the heap, so the pointer is good for as long as tree lives.
    slider = owned.get();
    // A 216-pixel slider: its track runs from x 8 to 208.
    Column column;
    column.push(boxed(Container::with_child(std::move(owned)).with_width(216)));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }

  Point at_fraction(double f) const {
    Rect track = slider->track_rect();
    // With the track from 8 to 208, a fraction of 0.25 gives x = 8 + 200 * 0.25 = 58.
    return Point{track.x0 + track.width() * f, (track.y0 + track.y1) / 2};
  }
};

TEST(Slider, ADragRecordsAValueBetweenZeroAndOne) {
  OneSlider s(Slider("settings.audio.volume", "audio.volume"));
  ASSERT_EQ(s.slider->track_rect().width(), 200.0);

  s.tree->driver->move_pointer(s.at_fraction(0.25));
  s.tree->driver->press(s.at_fraction(0.25));
  EXPECT_TRUE(s.slider->is_dragging());
  EXPECT_DOUBLE_EQ(read_number(s.tree->document(), "audio.volume").value(), 0.25);

  s.tree->driver->move_pointer(s.at_fraction(0.6));
  EXPECT_DOUBLE_EQ(read_number(s.tree->document(), "audio.volume").value(), 0.6);

  // Past the end and outside the slider, the drag goes on and stops at 1.
  s.tree->driver->move_pointer(Point{500, 300});
  s.tree->driver->release(Point{500, 300});
  EXPECT_FALSE(s.slider->is_dragging());
  EXPECT_DOUBLE_EQ(read_number(s.tree->document(), "audio.volume").value(), 1.0);
}

TEST(Slider, ArrowPageHomeAndEndKeysStepIt) {
  OneSlider s(Slider("settings.display.brightness", "display.brightness"));
  ASSERT_TRUE(s.tree->document().put(ObjId::root(), "display.brightness", ScalarValue::f64(0.5)));
  // The frame brings the 0.5 from the document into the slider. The click then gives it the keys,
  // and aiming at 0.5 keeps the starting value unchanged.
  s.tree->frame();
  s.tree->driver->click(s.at_fraction(0.5));

  struct Step {
    KeyCode key;
    double expected;
  };
  // Each row starts from the result of the one before, so their order matters. Arrows step by 0.05
  // and PageUp by 0.1; ArrowUp at 1 and ArrowLeft at 0 show that steps stop at the ends.
  for (const Step& step : std::vector<Step>{{KeyCode::ArrowRight, 0.55},
                                            {KeyCode::ArrowDown, 0.5},
                                            {KeyCode::PageUp, 0.6},
                                            {KeyCode::End, 1.0},
                                            {KeyCode::ArrowUp, 1.0},
                                            {KeyCode::Home, 0.0},
                                            {KeyCode::ArrowLeft, 0.0}}) {
    s.tree->driver->key(step.key);
    EXPECT_NEAR(s.slider->value(), step.expected, 1e-9) << static_cast<int>(step.key);
  }
  EXPECT_EQ(read_number(s.tree->document(), "display.brightness"), 0.0);
}

TEST(Slider, MadeFromStateWritesTheCellAndDefaultsItsId) {
  WakeCell<double> cell(0.2);
  OneSlider s(Slider::from_state(cell.state()));
  EXPECT_DOUBLE_EQ(s.slider->value(), 0.2);
  s.tree->driver->click(s.at_fraction(0.75));
  EXPECT_DOUBLE_EQ(cell.snapshot(), 0.75);
  EXPECT_EQ(s.slider->id(), "slider");
  EXPECT_EQ(s.slider->accessibility()->value, "75%");
}

TEST(Slider, HoldsThePointerOnlyWhileDragging) {
  Slider slider("s", "k");
  Harness h;
  h.layout(slider, Size{200, 24});
  EXPECT_FALSE(slider.wants_pointer_capture());
  Harness::press(slider, Point{100, 12});
  EXPECT_TRUE(slider.wants_pointer_capture());
  Harness::release(slider, Point{100, 12});
  EXPECT_FALSE(slider.wants_pointer_capture());
}

} // namespace
