/*
 * Checks buttons that double as resources with one "invoke" action, both on their own and inside a
 * headless window. A click does not run the handler; it queues an invocation, whose action encodes
 * to the button's id as a JSON string. Starting an operation with that payload on the root finds
 * the button by id and runs its deed. Success completes at once, while a failed deed is accepted
 * first and reports its message through a later poll.
 */
#include "actions/control_button.hpp"

#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::ControlInvocation;
using kavo_actions::EncodedAction;
using kavo_ui::Button;
using kavo_ui::OperationClass;
using kavo_ui::StartOutcome;

// A window whose root is a column of buttons, driven headless.
struct Window {
  // Not owned: these point into the widget tree handed to the driver, so they are good only while
  // the driver and that tree live.
  std::vector<Button*> buttons;
  std::unique_ptr<kavo_ui::testing::Driver> driver;

  explicit Window(std::vector<Button> made) {
    kavo_ui::Column column;
    for (Button& button : made) {
      // Each button gets its own heap object before its address is noted. The address then stays
      // the same while ownership moves into the column and the column into the driver.
      auto owned = std::make_unique<Button>(std::move(button));
      buttons.push_back(owned.get());
      column.push(std::move(owned));
    }
    kavo_ui::LaunchDescription description;
    description.app_id = "so.kavo.settings-test";
    // A lambda that owned the unique_ptr directly could not be copied; sharing it gets round that.
    // The factory moves the tree out, so it can deliver it once, and a second call would return
    // null.
    auto holder = std::make_shared<std::unique_ptr<kavo_ui::Widget>>(kavo_ui::boxed(std::move(column)));
    description.app_factory = [holder] { return std::move(*holder); };
    driver = std::move(kavo_ui::testing::Driver::open(std::move(description)).value());
    // Lays out the buttons, so that center_of has a real rectangle to work with before the first
    // click.
    driver->run_frame();
  }

  // Starts the operation on the root without a click. The ticket is 1 for each start, and a test
  // that polls for the end has to ask for the same one.
  StartOutcome start(std::string_view payload) {
    return driver->start(kavo_ui::testing::Driver::ticket(1), OperationClass::Effect, control_invoke_kind, payload);
  }
};

// A deed that counts its runs and succeeds.
ControlDeed counting(int& runs) {
  // Holds a reference to the counter, so the counter must outlive the button. The tests declare
  // their counters before the buttons and the window.
  return [&runs] {
    ++runs;
    return kavo_ui::DeedOutcome{};
  };
}

// The midpoint of the button's rectangle: x from 10 to 30 gives 20. The rectangle comes from the
// layout, so a frame must have run before.
kavo_ui::Point center_of(const Button& button) {
  const kavo_ui::Rect r = button.get_rect();
  return kavo_ui::Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

TEST(ControlButton, PublishesTheButtonAsAResourceWithOneInvokeAction) {
  const Button button = control_button(Button("open-workspace-privacy", "Open current workspace access"),
                                       [] { return kavo_ui::DeedOutcome{}; });
  const auto& resource = button.control_resource();
  ASSERT_TRUE(resource.has_value());
  EXPECT_EQ(resource->id, "kavo.control:open-workspace-privacy");
  EXPECT_EQ(resource->type, "kavo.control");
  EXPECT_EQ(resource->title, "Open current workspace access");
  EXPECT_TRUE(resource->children.empty());
  ASSERT_EQ(resource->actions.size(), 1U);
  const auto& invoke = resource->actions[0];
  EXPECT_EQ(invoke.id, "invoke");
  EXPECT_EQ(invoke.label, "Open current workspace access");
  EXPECT_EQ(invoke.mode, 1);
  EXPECT_EQ(invoke.operation_kind, "kavo.ui.control.invoke");
  EXPECT_TRUE(invoke.params.empty());
  // The payload is the button's bare id as a JSON string, without the "kavo.control:" prefix that
  // the resource id has.
  EXPECT_EQ(invoke.encode(ActionArgs{}), (EncodedAction{"kavo.ui.control.invoke", R"("open-workspace-privacy")"}));

  ASSERT_NE(button.action(), nullptr);
  // The button's own action points at the resource it publishes, so a click and an outside caller
  // reach the same handler.
  EXPECT_EQ(button.action()->resource_id, "kavo.control:open-workspace-privacy");
  EXPECT_EQ(button.action()->action_id, "invoke");
  EXPECT_EQ(button.resources(kavo_ui::StateDocument{}), std::vector<kavo_actions::Resource>{*resource});
}

TEST(ControlButton, EscapesTheIdInThePayloadOnly) {
  const std::string id = R"(say "hi" \ there)";
  const Button button = bind_control_button(Button(id, "Say hi"), 2, [] { return kavo_ui::DeedOutcome{}; });
  // The resource id keeps the quotes and the backslash as they are. Only the payload is JSON, so
  // only there do they need escapes.
  EXPECT_EQ(button.control_resource()->id, "kavo.control:" + id);
  EXPECT_EQ(button.control_resource()->actions[0].mode, 2);
  EXPECT_EQ(button.control_resource()->actions[0].encode(ActionArgs{}).payload, R"("say \"hi\" \\ there")");
}

TEST(ControlButton, AStartThroughTheRootRunsOnlyTheNamedButtonsHandler) {
  int privacy = 0;
  int app_rules = 0;
  std::vector<Button> made;
  made.push_back(control_button(Button("open-workspace-privacy", "Open current workspace access"), counting(privacy)));
  made.push_back(
      control_button(Button("open-workspace-app-defaults", "Open current workspace app rules"), counting(app_rules)));
  Window window(std::move(made));

  // Starts the second button first, which shows that the payload picks the button and not its
  // place in the column.
  EXPECT_EQ(window.start(R"("open-workspace-app-defaults")"), StartOutcome::completed());
  EXPECT_EQ(privacy, 0);
  EXPECT_EQ(app_rules, 1);

  EXPECT_EQ(window.start(R"("open-workspace-privacy")"), StartOutcome::completed());
  EXPECT_EQ(privacy, 1);
  EXPECT_EQ(app_rules, 1);

  // No button has this id, so the root reports the start as not handled and no counter moves.
  EXPECT_EQ(window.start(R"("nobody")"), StartOutcome::not_handled());
  // Direct starts bypass the queue, which only clicks fill in these tests.
  EXPECT_TRUE(window.driver->invocations().empty());
}

TEST(ControlButton, AClickQueuesOneInvocationThatRunsTheHandlerWhenCarriedOut) {
  int presses = 0;
  std::vector<Button> made;
  made.push_back(control_button(Button("agent-models-save-provider-p1", "Save details"), counting(presses)));
  Window window(std::move(made));

  window.driver->click(center_of(*window.buttons[0]));
  // The click is followed by a frame before the queue is read.
  window.driver->run_frame();
  const auto& queued = window.driver->invocations();
  ASSERT_EQ(queued.size(), 1U);
  EXPECT_EQ(queued[0], (ControlInvocation{"kavo.control:agent-models-save-provider-p1", "invoke", ActionArgs{}}));
  // The click only queues; the handler waits for the invocation.
  EXPECT_EQ(presses, 0);

  // Standing in for the road: encode the invocation with its action, start
  // the operation on the root.
  const auto& spec = window.buttons[0]->control_resource()->actions[0];
  const EncodedAction encoded = spec.encode(queued[0].args);
  EXPECT_EQ(encoded.payload, R"("agent-models-save-provider-p1")");
  EXPECT_EQ(window.start(encoded.payload), StartOutcome::completed());
  EXPECT_EQ(presses, 1);
  window.driver->run_frame();
  // Still the one invocation from the click: running the handler must not queue another, or a
  // press would repeat itself.
  EXPECT_EQ(window.driver->invocations().size(), 1U);
}

TEST(ControlButton, AFailedDeedEndsTheInvocationFailedWithItsMessage) {
  std::vector<Button> made;
  made.push_back(control_button(Button("about.identity-backup.button", "Create encrypted backup…"), [] {
    return kavo_ui::DeedOutcome(std::unexpected(std::string("the backup tool is not installed")));
  }));
  Window window(std::move(made));

  // A failing deed is reported as accepted, not completed; the failure itself is fetched by
  // polling the ticket that start used.
  EXPECT_EQ(window.start(R"("about.identity-backup.button")"), StartOutcome::accepted());
  const auto ended = window.driver->poll(kavo_ui::testing::Driver::ticket(1));
  ASSERT_TRUE(ended.has_value());
  const auto* failed = std::get_if<kavo_ui::CompletionRecord::Failed>(&ended->outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->code, kavo_ui::control_deed_failure_code);
  EXPECT_EQ(failed->message, "the backup tool is not installed");
  EXPECT_FALSE(window.driver->poll(kavo_ui::testing::Driver::ticket(1))) << "the end is reported once";

  // Calling the button directly, without the root, returns the failure at once as a rejection with
  // the same message.
  auto invoked = window.buttons[0]->invoke_resource_operation_v2(
      OperationClass::Effect, control_invoke_kind, R"("about.identity-backup.button")", {});
  EXPECT_EQ(invoked, kavo_ui::OperationOutcome::rejected("the backup tool is not installed"));
}

TEST(ControlButton, BindingAgainKeepsTheLaterResourceAndHandler) {
  int first = 0;
  int second = 0;
  Button once = control_button(Button("about.identity-backup.button", "Create encrypted backup…"), counting(first));
  // The button already has a resource with mode 1 and the first handler. Binding again must
  // replace both; adding to them would give two actions or run both deeds on one press.
  Button twice = bind_control_button(std::move(once), 2, counting(second));
  EXPECT_EQ(twice.control_resource()->actions.size(), 1U);
  EXPECT_EQ(twice.control_resource()->actions[0].mode, 2);

  auto done = twice.invoke_resource_operation_v2(
      OperationClass::Effect, control_invoke_kind, R"("about.identity-backup.button")", {});
  EXPECT_TRUE(std::holds_alternative<kavo_ui::OperationCompleted>(done.value));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

} // namespace
