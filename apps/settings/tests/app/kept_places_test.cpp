// The window keeps a person's place while pages are built again: the scroll
// offsets, the focused control, the hover, and the sidebar under the pointer
// when a row is picked. The focus ring shows only once the keyboard is used,
// and an open list stays inside the window.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace settings {
namespace {

using kavo_test::find_control;
using kavo_ui::Point;
using kavo_ui::Rect;
using kavo_ui::Scrollable;
using kavo_ui::testing::Driver;

// Drives the window with simulated clicks, wheel turns and keys, and compares what stands before
// and after a page is rebuilt. Tests bring a control into view with scroll_to_show, aim at it with
// middle, act, and pump the driver before looking again. Because an action can replace the page's
// widgets, controls are looked up again by id after it; a pointer from before serves only where
// the page merely scrolls or opens a list, or to compare addresses. Where a setting changes, some
// tests also read the stored preferences, so that the view and the store are both checked.
Point middle(const Rect& rect) {
  return Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

class KeptPlaces : public kavo_test::SectionWindow {
protected:
  // The window is small so that the page and the sidebar both have to scroll; the tests rely on
  // offsets above zero. The last test repeats this size as its window rectangle, so change both
  // together.
  void SetUp() override {
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{900, 600, 1.0}));
    driver->pump();
  }

  void show_mouse_keyboard() {
    app().select_section(SettingsSection::mouse_keyboard);
    driver->run_frame();
    driver->pump();
  }
  // Looked up on each call, so the reference belongs to the page as it is now; do not hold one
  // across an action that rebuilds it.
  Scrollable& page_view() { return *kavo_test::find_widget<Scrollable>(*app().shell()->content()); }
  Scrollable& sidebar_view() { return *kavo_test::find_widget<Scrollable>(*app().shell()->nav()); }

  const kavo_ui::Toggle* toggle(std::string_view id) {
    return find_control<kavo_ui::Toggle>(*app().shell()->content(), id);
  }

  // Wheels the view down until the control lies inside it.
  void scroll_to_show(Scrollable& view, const kavo_ui::Widget& control) {
    // Turns by 60 until the control's bottom is at least 20 above the view's. With the view ending
    // at 600 and the control at 700, two turns bring it to 580 and the loop stops. The limit of 40
    // turns ends the loop for a control that cannot be brought up.
    for (int turn = 0; turn < 40 && control.get_rect().y1 > view.get_rect().y1 - 20; ++turn) {
      driver->scroll(middle(view.get_rect()), 0, 60);
    }
    // A fatal assertion leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_LE(control.get_rect().y1, view.get_rect().y1 - 20);
  }

  // Counts every stroke in the scene painted in the theme's focus colour. One ring may take
  // several strokes, so tests ask only for zero or more than zero.
  std::size_t focus_rings() {
    std::size_t rings = 0;
    for (const auto* stroke : driver->scene().all<kavo_ui::StrokeCommand>()) {
      rings += stroke->brush.color == driver->loop().theme().colors.focus ? 1 : 0;
    }
    return rings;
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(KeptPlaces, ASwitchClickedDownThePageKeepsTheOffsetTheFocusAndTheHover) {
  show_mouse_keyboard();
  ASSERT_NE(toggle("input.tap_click"), nullptr);
  ASSERT_NO_FATAL_FAILURE(scroll_to_show(page_view(), *toggle("input.tap_click")));
  const double offset = page_view().offset();
  // At offset zero, a rebuild that jumped back to the top would look the same as one that kept the
  // place.
  ASSERT_GT(offset, 0.0);
  const bool was_on = toggle("input.tap_click")->is_on();
  // Gives the place to click; after the click only its address is compared, since the rebuild may
  // have destroyed the widget.
  const auto* before = toggle("input.tap_click");

  driver->click(middle(before->get_rect()));
  driver->pump();

  const auto* after = toggle("input.tap_click");
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the switch's action builds the page again";
  EXPECT_EQ(after->is_on(), !was_on);
  EXPECT_EQ(nlohmann::json::parse(kavo_test::read_file(*settings_json_path()))["input"]["tap_to_click"], !was_on);
  EXPECT_EQ(page_view().offset(), offset);
  EXPECT_TRUE(after->is_focused());
  // The pointer has not moved since the click, so the new widget must be given the hover without a
  // pointer event.
  EXPECT_TRUE(after->is_hovered());
  EXPECT_EQ(focus_rings(), 0U) << "a click shows no focus ring";

  driver->key(kavo_ui::KeyCode::Tab);
  const auto* next = toggle("input.tap_drag");
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->is_focused()) << "Tab goes on from the switch, not back to the search field";
  EXPECT_GT(focus_rings(), 0U) << "keyboard navigation shows the ring";
}

// A switch whose change runs on a worker is drawn disabled meanwhile and the
// page is built again when it answers: the focus waits for it and comes back.
TEST_F(KeptPlaces, SpaceOnASwitchThatRebuildsThePageKeepsItsFocus) {
  struct Case {
    SettingsSection section;
    std::string id;
  };
  for (const auto& c : {Case{SettingsSection::sound, "audio.mute"},
                        Case{SettingsSection::updates, "updates.metered"},
                        Case{SettingsSection::network, "network.airplane_mode"}}) {
    app().select_section(c.section);
    driver->run_frame();
    // Waits for the switch to exist and be enabled, because a page may still be waiting for its
    // values; a disabled switch would not take the key.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return toggle(c.id) && toggle(c.id)->is_enabled(); })) << c.id;
    const bool was_on = toggle(c.id)->is_on();
    kavo_test::find_widget<kavo_ui::Toggle>(*app().shell()->content(), c.id)->set_focus(true);
    driver->loop().request_frame();
    driver->pump();

    driver->key(kavo_ui::KeyCode::Space);
    // The changed value is part of the condition because right after the key the old switch may
    // still stand there enabled, which would end the wait too early.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
      return toggle(c.id) && toggle(c.id)->is_enabled() && toggle(c.id)->is_on() != was_on;
    })) << c.id;
    driver->pump();
    EXPECT_TRUE(toggle(c.id)->is_focused()) << c.id;

    driver->key(kavo_ui::KeyCode::Tab);
    const auto* search = find_control<kavo_ui::Widget>(driver->root(), search_field_id);
    ASSERT_NE(search, nullptr);
    // The search field is where Tab would start if the focus had been lost; the check after it
    // shows that the focus did move.
    EXPECT_FALSE(search->is_focused()) << c.id << ": Tab goes on from the switch";
    EXPECT_FALSE(toggle(c.id)->is_focused()) << c.id;
  }
}

// The arrows of an input source act on that source: the focus follows the
// source it moved, so a second Space never moves another one.
TEST_F(KeptPlaces, MovingAnInputSourceKeepsTheFocusOnThatSource) {
  // Reads the stored order on each call, so the comparisons below are about what was saved, not
  // what is drawn.
  const auto sources = [] { return SettingsPrefs::load().input.keyboard_layouts; };
  const auto button = [&](std::string_view id) {
    return kavo_test::find_widget<kavo_ui::Button>(*app().shell()->content(), id);
  };
  show_mouse_keyboard();
  ASSERT_GE(sources().size(), 1U);
  // Three sources, added the way a person adds them.
  for (const char* added : {"German", "French"}) {
    // Found again for each source, since adding one can rebuild the page and replace the picker.
    auto* picker = kavo_test::find_widget<kavo_ui::Dropdown>(*app().shell()->content(), "input.source.add_picker");
    ASSERT_NE(picker, nullptr);
    const auto& options = picker->options();
    const auto at = std::ranges::find(options, std::string(added));
    ASSERT_NE(at, options.end()) << added;
    // The picker chooses by position, so the name is first turned into its index among the
    // options.
    picker->choose(static_cast<std::size_t>(at - options.begin()));
    driver->loop().request_frame();
    driver->pump();
  }
  const auto before = sources();
  ASSERT_EQ(before.size(), 3U);

  // The id holds the source's own name, not its position, so the same id finds the arrow after the
  // source has moved.
  const std::string up = "input.source." + before[2] + ".up";
  button(up)->set_focus(true);
  driver->loop().request_frame();
  driver->pump();
  driver->key(kavo_ui::KeyCode::Space);
  driver->pump();
  // With the sources A, B, C, the first Space on C's arrow gives A, C, B and the second gives C,
  // A, B. Had the focus stayed with the position, the second Space would have moved another
  // source.
  EXPECT_EQ(sources(), (std::vector{before[0], before[2], before[1]}));
  ASSERT_NE(button(up), nullptr);
  EXPECT_TRUE(button(up)->is_focused()) << "the focus follows the source up";

  driver->key(kavo_ui::KeyCode::Space);
  driver->pump();
  EXPECT_EQ(sources(), (std::vector{before[2], before[0], before[1]}));
  // At the top its arrow is disabled and keeps the focus: another Space
  // moves nothing, and Tab goes on to the same source's next arrow.
  EXPECT_FALSE(button(up)->is_enabled());
  EXPECT_TRUE(button(up)->is_focused()) << "the focus stays on the source's arrow";

  driver->key(kavo_ui::KeyCode::Space);
  driver->pump();
  EXPECT_EQ(sources(), (std::vector{before[2], before[0], before[1]}));
  driver->key(kavo_ui::KeyCode::Tab);
  EXPECT_TRUE(button("input.source." + before[2] + ".down")->is_focused());
}

// The two views follow opposite rules here: the sidebar stays where it was scrolled, while the
// page, now showing another section, starts at zero.
TEST_F(KeptPlaces, APickInTheSidebarKeepsItsOffsetAndTheRowUnderThePointer) {
  const auto* updates = find_control<kavo_ui::Widget>(*app().shell()->nav(), "Updates");
  ASSERT_NE(updates, nullptr);
  ASSERT_NO_FATAL_FAILURE(scroll_to_show(sidebar_view(), *updates));
  const double offset = sidebar_view().offset();
  ASSERT_GT(offset, 0.0);
  // Kept as a fixed point in the window, so the check after the click asks what lies there now,
  // not where the row has gone.
  const Point at = middle(updates->get_rect());

  driver->click(at);
  driver->pump();

  EXPECT_EQ(app().current_section(), SettingsSection::updates);
  EXPECT_EQ(sidebar_view().offset(), offset);
  const auto* row = find_control<kavo_ui::Widget>(*app().shell()->nav(), "Updates");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->get_rect().contains(at)) << "a second click lands on the same row";
  EXPECT_EQ(page_view().offset(), 0.0) << "the new section opens at its top";
}

TEST_F(KeptPlaces, AWheelScrollHoversWhatComesUnderTheStillPointer) {
  show_mouse_keyboard();
  const auto* first = toggle("input.tap_click");
  ASSERT_NE(first, nullptr);
  ASSERT_NO_FATAL_FAILURE(scroll_to_show(page_view(), *first));
  const Point at = middle(first->get_rect());
  driver->move_pointer(at);
  ASSERT_TRUE(first->is_hovered());
  const auto* next = toggle("input.tap_drag");
  ASSERT_NE(next, nullptr);
  // The distance between the tops of the two switches. With tops at 500 and 548 the step is 48,
  // and wheeling by it puts the second switch where the first one was, under the same point.
  const double step = next->get_rect().y0 - first->get_rect().y0;

  // No pointer move follows, so the scroll itself has to work out the hover again.
  driver->scroll(at, 0, step);

  EXPECT_TRUE(next->get_rect().contains(at));
  EXPECT_TRUE(next->is_hovered());
  EXPECT_FALSE(first->is_hovered());
}

TEST_F(KeptPlaces, TheListOfSourcesToAddOpensInsideTheWindow) {
  show_mouse_keyboard();
  const auto* picker = find_control<kavo_ui::Dropdown>(*app().shell()->content(), "input.source.add_picker");
  ASSERT_NE(picker, nullptr);
  // With more options than visible rows the list cannot show all at once, which gives the check on
  // the highlighted option its meaning.
  ASSERT_GT(picker->options().size(), kavo_ui::Dropdown::visible_rows);
  // Wheeled just into view: it lies near the window's bottom.
  ASSERT_NO_FATAL_FAILURE(scroll_to_show(page_view(), *picker));
  driver->click(middle(picker->get_rect()));
  ASSERT_TRUE(picker->is_open());
  const Rect list = picker->list_rect().value();
  const Rect window{0, 0, 900, 600};
  // A rectangle equals its intersection with the window only if it lies wholly inside; a list
  // reaching to 640 would be cut to 600 and differ.
  EXPECT_EQ(list.intersect(window), list) << list.x0 << "," << list.y0 << " " << list.x1 << "," << list.y1;
  ASSERT_TRUE(picker->highlighted());
  const auto row = picker->option_rect(*picker->highlighted());
  ASSERT_TRUE(row) << "the highlighted option is shown";
  EXPECT_EQ(row->intersect(list), *row);
}

} // namespace
} // namespace settings
