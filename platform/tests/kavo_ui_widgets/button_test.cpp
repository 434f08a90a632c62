#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

struct OneButton {
  Button* button = nullptr;
  int clicks = 0;
  std::unique_ptr<Driven> tree;

  explicit OneButton(Button made) {
    made.with_click_handler([this] { ++clicks; });
    auto owned = std::make_unique<Button>(std::move(made));
    button = owned.get();
    Column column;
    column.push(std::move(owned));
    tree = std::make_unique<Driven>(boxed(std::move(column)));
  }
};

TEST(Button, APressRecordsTrueUnderItsKeyAndRunsItsHandler) {
  OneButton b(Button("settings.printers.refresh", "Refresh", "settings.printers.refresh"));
  b.tree->driver->click(center(b.button->get_rect()));
  EXPECT_EQ(b.clicks, 1);
  EXPECT_EQ(read_bool(b.tree->document(), "settings.printers.refresh"), true);

  // The pane consumes the flag; Enter presses the focused button again.
  ASSERT_TRUE(b.tree->document().put(ObjId::root(), "settings.printers.refresh", ScalarValue(false)));
  b.tree->driver->key(KeyCode::Enter);
  EXPECT_EQ(b.clicks, 2);
  EXPECT_EQ(read_bool(b.tree->document(), "settings.printers.refresh"), true);
  // A held key repeats without pressing again.
  b.tree->driver->key(KeyCode::Enter, true);
  EXPECT_EQ(b.clicks, 2);
}

TEST(Button, AReleaseOutsideCancelsThePress) {
  OneButton b(Button("forget", "Forget", "network.forget"));
  Point inside = center(b.button->get_rect());
  b.tree->driver->move_pointer(inside);
  b.tree->driver->press(inside);
  EXPECT_TRUE(b.button->is_pressed());
  b.tree->driver->move_pointer(Point{600, 400});
  b.tree->driver->release(Point{600, 400});
  EXPECT_FALSE(b.button->is_pressed());
  EXPECT_EQ(b.clicks, 0);
  EXPECT_FALSE(read_bool(b.tree->document(), "network.forget"));
}

TEST(Button, ShowsThePointerInsideItsHalfOpenRectangle) {
  Harness h;
  Button button = Button("save", "Save").with_size(100, 32).with_tooltip("Save the provider");
  h.layout(button, Size{100, 32});
  EXPECT_EQ(button.cursor_icon_at(Point{0, 0}), CursorIcon::Pointer);
  EXPECT_EQ(button.cursor_icon_at(Point{99.9, 31.9}), CursorIcon::Pointer);
  EXPECT_FALSE(button.cursor_icon_at(Point{100, 10}));
  EXPECT_EQ(button.tooltip_at(Point{10, 10})->text, "Save the provider");
  EXPECT_EQ(button.id(), "save");
}

TEST(Button, AnInvocationOfItsControlRunsTheHandlerOfAPublishedButton) {
  int clicks = 0;
  Button unpublished =
      Button("open-workspace-privacy", "Open current workspace access").with_click_handler([&] { ++clicks; });
  auto ignored = unpublished.invoke_resource_operation_v2(
      OperationClass::Effect, "kavo.ui.control.invoke", "\"open-workspace-privacy\"", {});
  EXPECT_TRUE(std::holds_alternative<OperationNotHandled>(ignored.value));
  EXPECT_EQ(clicks, 0);

  kavo_actions::Resource control;
  control.id = "kavo.control:open-workspace-privacy";
  Button button = std::move(unpublished).with_control_resource(control);
  auto done = button.invoke_resource_operation_v2(
      OperationClass::Effect, "kavo.ui.control.invoke", "\"open-workspace-privacy\"", {});
  EXPECT_TRUE(std::holds_alternative<OperationCompleted>(done.value));
  EXPECT_EQ(clicks, 1);
  // Carrying out the invocation queues no new one.
  EXPECT_FALSE(button.take_control_invocation());

  auto other = button.invoke_resource_operation_v2(OperationClass::Effect, "kavo.ui.control.invoke", "\"other\"", {});
  EXPECT_TRUE(std::holds_alternative<OperationNotHandled>(other.value));
  EXPECT_EQ(clicks, 1);
}

TEST(Button, ReportsItsNameAndActivation) {
  Button button = Button("about.identity-backup.button", "Create encrypted backup…").with_accessible_name("Backup");
  auto record = button.accessibility();
  EXPECT_EQ(record->name, "Backup");
  EXPECT_EQ(record->id, "about.identity-backup.button");
  EXPECT_TRUE(button.perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_FALSE(button.perform_action(WidgetAction{WidgetAction::Focus{}}, {}));
  EXPECT_FALSE(Button("x", "X").with_enabled(false).perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
}

} // namespace
