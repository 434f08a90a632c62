/*
 * Checks how a toggle takes clicks, keys, actions and values written from outside. Some tests
 * place it in a Column run by the test driver, so input is routed and the value is kept in the
 * state document or in a WakeCell. The others hand events or actions straight to a bare Toggle,
 * with Harness laying it out where a hit position matters. A value written from outside is
 * followed by a frame before the toggle is read.
 */
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include "widget_harness.hpp"

#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

struct OneToggle {
  // Borrowed: the tree below owns the widget, so this pointer is good only as long as tree lives.
  Toggle* toggle = nullptr;
  std::unique_ptr<Driven> tree;

  explicit OneToggle(Toggle made) {
    // The toggle goes on the heap before its address is taken; the later moves pass on the owning
    // pointer, not the object, so the address holds.
    auto owned = std::make_unique<Toggle>(std::move(made));
    toggle = owned.get();
    Column column;
    column.push(std::move(owned));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }
};

TEST(Toggle, AClickRecordsItsNewValueUnderItsKey) {
  OneToggle t(Toggle("settings.network.wifi", "network.wifi_enabled").with_id("network.wifi"));
  ASSERT_TRUE(t.tree->document().put(ObjId::root(), "network.wifi_enabled", ScalarValue(false)));
  t.tree->frame();

  t.tree->driver->click(center(t.toggle->get_rect()));
  EXPECT_TRUE(t.toggle->is_on());
  EXPECT_EQ(read_bool(t.tree->document(), "network.wifi_enabled"), true);
  EXPECT_TRUE(t.toggle->is_focused());

  // Space flips it back while it has the focus.
  t.tree->driver->key(KeyCode::Space);
  EXPECT_EQ(read_bool(t.tree->document(), "network.wifi_enabled"), false);
}

TEST(Toggle, ShowsAValueWrittenBackIntoTheDocument) {
  OneToggle t(Toggle("settings.network.airplane", "network.airplane_mode"));
  ASSERT_TRUE(t.tree->document().put(ObjId::root(), "network.airplane_mode", ScalarValue(true)));
  t.tree->frame();
  EXPECT_TRUE(t.toggle->is_on());
}

TEST(Toggle, MadeFromStateWritesTheCell) {
  WakeCell<bool> cell(true);
  OneToggle t(Toggle::from_state(cell.state()).with_id("device_mesh.workspace.w1"));
  EXPECT_TRUE(t.toggle->is_on());

  t.tree->driver->click(center(t.toggle->get_rect()));
  EXPECT_FALSE(cell.snapshot());
  // A toggle made from a cell's state keeps its value there alone, so the click leaves no entry in
  // the document.
  EXPECT_TRUE(t.tree->document().empty());

  cell.publish(true);
  t.tree->frame();
  EXPECT_TRUE(t.toggle->is_on());
}

TEST(Toggle, ADisabledToggleIgnoresClicksAndItsDefaultIdIsToggle) {
  OneToggle t(Toggle("settings.x", "x.enabled").with_enabled(false));
  t.tree->driver->click(center(t.toggle->get_rect()));
  EXPECT_FALSE(t.toggle->is_on());
  EXPECT_FALSE(read_bool(t.tree->document(), "x.enabled"));
  EXPECT_EQ(t.toggle->id(), "toggle");
}

TEST(Toggle, AnEnvironmentWithTheLowestBitEndsAPress) {
  Toggle toggle("settings.x", "x");
  Harness h;
  h.layout(toggle, Size{40, 22});
  Harness::press(toggle, Point{5, 5});
  EXPECT_TRUE(toggle.is_pressed());

  // 0x02 has its lowest bit clear, so the press survives; 0x03 adds that bit and ends it.
  toggle.set_interaction_environment(InteractionEnvironment{{0x02, 0, 0, 0, 0}});
  EXPECT_TRUE(toggle.is_pressed());
  toggle.set_interaction_environment(InteractionEnvironment{{0x03, 0, 0, 0, 0}});
  EXPECT_FALSE(toggle.is_pressed());
  EXPECT_EQ(toggle.interaction_environment().bytes[0], 0x03);
  // The release that follows changes nothing.
  Harness::release(toggle, Point{5, 5});
  EXPECT_FALSE(toggle.is_on());
}

TEST(Toggle, ActivationAndSetValueActions) {
  Toggle toggle("settings.x", "x");
  EXPECT_TRUE(toggle.perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_TRUE(toggle.is_on());
  // The value arrives as text, and "false" turns off what Activate had just turned on.
  EXPECT_TRUE(toggle.perform_action(WidgetAction{WidgetAction::SetValue{"false"}}, {}));
  EXPECT_FALSE(toggle.is_on());
  EXPECT_FALSE(toggle.perform_action(WidgetAction{WidgetAction::ShowMenu{}}, {}));
  EXPECT_TRUE(toggle.perform_key_action("kavo.key-action:toggle:13", WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_TRUE(toggle.is_on());
}

TEST(Toggle, AFlipMarksTheEventAsAChangeAndAMoveDoesNot) {
  Toggle toggle("settings.x", "x");
  Harness h;
  h.layout(toggle, Size{200, 100});
  Point inside = center(toggle.get_rect());
  EXPECT_FALSE(Harness::move_to(toggle, inside).is_changed());
  EXPECT_FALSE(Harness::press(toggle, inside).is_changed());
  // The flip happens on the release, so neither the move nor the press may report a change.
  EXPECT_TRUE(Harness::release(toggle, inside).is_changed());
  EXPECT_TRUE(toggle.is_on());
}

} // namespace
