// Controls of a pane on the action road of the running window: a test pane in
// the Time & Date entry of the pane factory binds its controls to the
// published Time & Date actions, and the window runs the real road.

#include "stand_in_pane.hpp"

#include "actions/control_button.hpp"
#include "section_nodes/time_date_resource.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace settings {
namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;
using kavo_actions::ActionArgs;
using kavo_ui::testing::Driver;

// The node ClockPane publishes and the binding of its switch share this id, so a click and an
// agent's call name the same resource.
constexpr std::string_view hidden_clock = "settings.hidden:clock";
// Compared whole with both the notice and a drawn text, so it has to match the road's wording
// exactly.
constexpr std::string_view unlisted_zone_message = "time zone is not available on this device";
constexpr std::string_view broken_tool_message = "The tool could not be opened.";

// The 24-hour switch bound to the pane's own node, which the published tree
// does not carry, and marked privileged.
kavo_actions::ActionBinding<bool> hidden_privileged_clock() {
  // Starts from a copy of the published binding and changes only the resource id and the spec.
  // What the switch asks for therefore stays the published switch's operation, and the last test
  // can expect the same SetHourCycle text. The dereference relies on a published "24-hour" toggle.
  auto binding = *time_date_toggle_binding("24-hour");
  binding.resource_id = hidden_clock;
  binding.spec = kavo_actions::ActionSpec::privileged(binding.spec);
  return binding;
}

// A pane that carries a node of its own, which the published tree does not.
class ClockPane : public Column {
public:
  std::vector<kavo_actions::Resource> resources(const StateDocument&) const override {
    kavo_actions::Resource node{std::string(hidden_clock), "settings.hidden", "Clock", {}, {}};
    // The spec comes from the binding itself, so the node's action and the switch's cannot drift
    // apart.
    return {kavo_actions::Resource::with_action(std::move(node), hidden_privileged_clock().spec)};
  }
};

// Both buttons count into the one shared integer, which the fixture reads. A test that clicks one
// button therefore sees that button's runs alone.
std::unique_ptr<Widget> clock_pane(std::shared_ptr<int> presses) {
  auto pane = std::make_unique<ClockPane>();
  pane->push(boxed(Toggle("h24", "test.h24").with_id("h24").on_action(*time_date_toggle_binding("24-hour"))));
  // Index 1, "Mars/Olympus", is missing from the zones SetUp writes to the device, which is what
  // makes choosing it fail.
  pane->push(boxed(Dropdown({"Europe/Berlin", "Mars/Olympus"}, "test.zone")
                       .with_id("zone")
                       .on_action(*time_date_choice_binding("timezone"))));
  pane->push(boxed(control_button(Button("tool", "Tool").with_size(80, 30), [presses] {
    ++*presses;
    return DeedOutcome{};
  })));
  // Counts before it fails, so a test can tell a handler that ran and failed from one that never
  // ran.
  pane->push(boxed(control_button(Button("broken-tool", "Broken tool").with_size(80, 30), [presses] {
    ++*presses;
    return DeedOutcome(std::unexpected(std::string(broken_tool_message)));
  })));
  pane->push(boxed(Toggle("hidden", "test.hidden").with_id("hidden").on_action(hidden_privileged_clock())));
  return pane;
}

// Searches depth first, the widget itself before its children, and needs both the type and the id
// to match. A widget with the id but another type is passed over and its children are still
// searched; null means no match. With W as Widget the id alone decides.
template <class W> W* find(Widget& widget, std::string_view id) {
  if (auto* found = dynamic_cast<W*>(&widget); found != nullptr && found->id() == id) {
    return found;
  }
  for (auto* child : widget.children_mut()) {
    if (auto* found = find<W>(*child, id)) {
      return found;
    }
  }
  return nullptr;
}

class ControlRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    // Written before the window opens, so the window starts on this device.
    kavo_test::write_device(sandbox, R"({"time": {"timezone": "Europe/Amsterdam", "ntp": true,
        "timezones": ["Europe/Amsterdam", "Europe/Berlin"]}})");
    // The factory captures this copy of the pointer and not the fixture, so each pane it builds
    // counts into the same integer.
    auto shared = presses;
    open_section(
        SettingsSection::time_date,
        settings_launch_description(replacing_pane(
            SettingsSection::time_date, [shared](SettingsSection, const PaneCells&) { return clock_pane(shared); })));
    driver->run_frame();
    driver->pump();
  }

  // Goes through the pointer at the middle of the control's rect, so the control has to be laid
  // out first. A missing id ends only this helper, as ASSERT returns from the function it stands
  // in, and the test body goes on.
  void click(std::string_view id) {
    auto* widget = find<Widget>(driver->root(), id);
    ASSERT_NE(widget, nullptr) << id;
    const Rect rect = widget->get_rect();
    driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
    driver->pump();
  }

  // Invokes as an agent and runs frames until the outcome is there.
  std::expected<RoadOutcome, std::string> agent(std::string_view resource, std::string_view action, ActionArgs args) {
    return kavo_test::invoke_on_road(*driver, *road, resource, action, std::move(args));
  }

  // Matches a whole text command: a line drawn in several pieces, or with anything added, is not
  // found.
  bool scene_shows(std::string_view text) const {
    for (const auto* shown : driver->scene().all<TextCommand>()) {
      if (shown->text == text) {
        return true;
      }
    }
    return false;
  }

  // Reads the file anew on each call, so it tells what was written and not what the window holds.
  nlohmann::json stored_locale() const {
    return nlohmann::json::parse(kavo_test::read_file(sandbox.config / "kavo" / "settings.json"))["locale"];
  }

  kavo_test::XdgSandbox sandbox;
  std::shared_ptr<int> presses = std::make_shared<int>(0);
};

TEST_F(ControlRoad, AClickedSwitchGivesTheAgentsOperation) {
  click("h24");
  ASSERT_TRUE(road->last_notice().has_value()) << "no pane shows the clock format message";
  // A copy, because the agent's run below may replace the road's last notice.
  const RoadOutcome clicked = *road->last_notice();
  EXPECT_EQ(clicked.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(clicked.operation, R"(settings.time-date-operation:{"SetHourCycle":{"h24":true}})");
  EXPECT_EQ(stored_locale()["time_format"], "H24");

  // The local variable hides the helper of the same name even in its own initializer, so the call
  // needs this->. The agent asks for the value the click already stored, and still has to get the
  // same operation and message.
  auto agent = this->agent("settings.section:time_date", "24-hour", ActionArgs().set("value", true));
  ASSERT_TRUE(agent) << agent.error();
  EXPECT_EQ(agent->operation, clicked.operation);
  EXPECT_EQ(agent->message, clicked.message);
}

TEST_F(ControlRoad, AZoneTheDeviceDoesNotListShowsAFailureForAFewSeconds) {
  auto* zone = find<Dropdown>(driver->root(), "zone");
  ASSERT_NE(zone, nullptr);
  // The choice is made on the widget directly, with no input event behind it, so the test asks for
  // the frame itself before it pumps.
  zone->choose(1);
  driver->loop().request_frame();
  driver->pump();
  ASSERT_TRUE(road->last_notice().has_value());
  EXPECT_EQ(road->last_notice()->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, unlisted_zone_message);
  EXPECT_TRUE(scene_shows(unlisted_zone_message));

  // One second beyond the notice's duration: the text leaves the scene while the road keeps the
  // outcome.
  driver->advance(ActionRoad::notice_duration + 1s);
  EXPECT_FALSE(scene_shows(unlisted_zone_message));
  EXPECT_EQ(road->last_notice()->message, unlisted_zone_message) << "the window's state still reports it";
}

TEST_F(ControlRoad, AControlButtonRunsItsHandlerOncePerClick) {
  // Checking after each click catches a handler that runs on both press and release: it would give
  // 2 here, not 1.
  click("tool");
  EXPECT_EQ(*presses, 1);
  click("tool");
  EXPECT_EQ(*presses, 2);
}

TEST_F(ControlRoad, AControlButtonWhoseDeedFailsEndsFailedForAClickAndForAnAgent) {
  click("broken-tool");
  EXPECT_EQ(*presses, 1);
  ASSERT_TRUE(road->last_notice().has_value()) << "the click's failure shows in the window";
  EXPECT_EQ(road->last_notice()->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, broken_tool_message);
  EXPECT_TRUE(scene_shows(broken_tool_message));

  // An agent reaches the button as "kavo.control:" followed by the widget's id. The count going
  // from 1 to 2 shows that the handler ran again and the click's failure was not merely repeated.
  auto agent = this->agent("kavo.control:broken-tool", "invoke", ActionArgs());
  ASSERT_TRUE(agent) << agent.error();
  EXPECT_EQ(agent->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(agent->message, broken_tool_message);
  EXPECT_EQ(*presses, 2);
}

TEST_F(ControlRoad, APrivilegedActionOfANodeOnlyThePaneCarriesRunsForAClickAlone) {
  // The refusal comes back as the call's error and not as an outcome of kind failed.
  auto refused = agent(hidden_clock, "24-hour", ActionArgs().set("value", true));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "this action needs confirmation by the person at the device; use the Settings window");

  click("hidden");
  ASSERT_TRUE(road->last_notice().has_value());
  EXPECT_EQ(road->last_notice()->operation, R"(settings.time-date-operation:{"SetHourCycle":{"h24":true}})");
  EXPECT_EQ(stored_locale()["time_format"], "H24");
}

} // namespace
} // namespace settings
