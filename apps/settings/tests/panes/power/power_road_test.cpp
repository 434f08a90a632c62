// The Power page in the window: the section's published actions carried out
// as an agent's request travels and as a person's choice in a dropdown, with
// the outcome shown on the page.

#include "power_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_nodes/power_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace settings::panes {
namespace {

using kavo_actions::ActionArgs;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using testing::Json;
using testing::PowerDevice;

constexpr std::string_view section_id = "settings.section:power";

// Puts the Power section in a test window over a simulated device. Tests reach it as an agent
// through the road or as a person through clicks, then compare three places: the outcome, the
// device or settings file, and the page.
class PowerRoad : public kavo_test::SectionWindow {
protected:
  // Called by the test and not during setup, so that a test can first edit the device the page
  // will be built from. The frame and the pump bring the page up to date before anything is read
  // or clicked.
  void open() {
    open_section(SettingsSection::power, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 2000, 1.0}));
    driver->run_frame();
    driver->pump();
  }

  // "kind: message" of an agent's invocation.
  std::string agent(std::string_view action, std::string_view choice) {
    // An error here means the road turned the call away before the operation ran and gives
    // "refused: ...". An operation that ran gives its own kind, so "failed: ..." means that it was
    // started and came to nothing.
    auto outcome = kavo_test::invoke_on_road(
        *driver, *road, section_id, action, ActionArgs{Json{{"choice", std::string(choice)}}});
    if (!outcome) {
      return "refused: " + outcome.error();
    }
    return std::string(kavo_ui::outcome_kind_name(outcome->kind)) + ": " + outcome->message;
  }

  std::vector<std::string> texts() { return kavo_test::page_texts(driver->root(), kavo_test::without_buttons); }

  // The id must belong to a dropdown on the page, as the result is dereferenced even after the
  // expectation fails. Look the control up again after an action instead of keeping the reference.
  const kavo_ui::Dropdown& dropdown(std::string_view id) {
    const auto* found = kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }

  PowerPane& pane() {
    auto* found = kavo_test::find_widget<PowerPane>(driver->root());
    EXPECT_NE(found, nullptr);
    return *found;
  }

  PowerDevice device;
};

TEST_F(PowerRoad, AgentChoicesChangeTheDeviceTheStoredPreferencesAndThePage) {
  open();
  EXPECT_EQ(agent("profile", "Power Saver"), "succeeded: Power Saver is now active.");
  EXPECT_EQ(device.profiles()["active"], "power-saver");
  // The device, the control and the page text are checked apart, since each could be left behind
  // while the caller is told of a success.
  EXPECT_EQ(kavo_test::shown_choice(dropdown("power.profile")), "Power Saver");
  EXPECT_TRUE(kavo_test::shows(texts(), "Power Saver is now active."));

  EXPECT_EQ(agent("lock-after", "Never"), "succeeded: Automatic lock timeout saved.");
  EXPECT_EQ(agent("saver-suspend", "1 hour"), "succeeded: saver suspend timeout saved.");
  EXPECT_EQ(agent("lid", "Do nothing"), "succeeded: Lid-close action saved.");
  // Read once after three requests, so it also shows that a later save keeps what the earlier ones
  // stored.
  const auto stored = device.power_prefs();
  EXPECT_EQ(stored["lock_minutes"], 0);
  EXPECT_EQ(stored["saver_suspend_minutes"], 60);
  EXPECT_EQ(stored["lid_close_action"], "ignore");
  EXPECT_EQ(kavo_test::shown_choice(dropdown("power.lock")), "Never");
  EXPECT_EQ(kavo_test::shown_choice(dropdown("power.lid")), "Do nothing");

  // Asking for the profile in force gives the agent the same answer as the change itself.
  EXPECT_EQ(agent("profile", "Power Saver"), "succeeded: Power Saver is now active.");
  // The variable holds the path of the picture to write, and without it the step is skipped. It
  // comes last so that the picture shows the page after all the changes.
  if (const char* shot = std::getenv("KAVO_POWER_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
}

TEST_F(PowerRoad, TheChargeCapIsThePersonsToChooseAndNotAnAgents) {
  open();
  // The whole document is kept, so the comparison after the refusal would catch a change anywhere
  // on the device and not just in the cap.
  const auto before = device.document();
  auto refused =
      kavo_test::invoke_on_road(*driver, *road, section_id, "set-charge-cap", ActionArgs{Json{{"percent", "80%"}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "this action needs confirmation by the person at the device; use the Settings window");
  EXPECT_EQ(device.document(), before);

  // The person's click takes the control road.
  const auto* cap = kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), "power.charge_limit");
  ASSERT_NE(cap, nullptr);
  // This order matters below: the option at index 1, the one clicked, is 80%.
  EXPECT_EQ(cap->options(), (std::vector<std::string>{"60%", "80%", "90%", "100%"}));
  const auto rect = cap->get_rect();
  // The first click only opens the list. The choice needs a second click, on the rectangle of an
  // option.
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // Looked up afresh after the click, because the rectangles of the options belong to the opened
  // list.
  auto* open_list = kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), "power.charge_limit");
  ASSERT_TRUE(open_list->is_open());
  const auto option = open_list->option_rect(1);
  ASSERT_TRUE(option);
  driver->click({(option->x0 + option->x1) / 2, (option->y0 + option->y1) / 2});
  // Both conditions are needed: nothing may be in flight before the click is taken up, so an empty
  // road alone doesn't mean the work is done. The limit of 16 frames makes a lost request fail the
  // test instead of hanging it.
  for (int frame = 0; frame < 16 && (road->in_flight() > 0 || !road->last_notice()); ++frame) {
    driver->run_frame();
  }
  driver->pump();
  // The notice is optional and is dereferenced next, so a run that used up its frames has to stop
  // here.
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(road->last_notice()->kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(road->last_notice()->message, "hardware confirmed a 80% charge cap");
  EXPECT_EQ(device.document()["power"]["battery"]["charge_control"]["current"], 80);
  EXPECT_TRUE(kavo_test::shows(texts(), "Hardware confirmed a 80% charge cap."));
  EXPECT_EQ(kavo_test::shown_choice(dropdown("power.charge_limit")), "80%");
}

TEST_F(PowerRoad, RefusalsAndFailuresReachTheCallerAndThePage) {
  // Set before the window opens, so the page is built from a device that lacks Performance.
  device.offer({"power-saver", "balanced"});
  open();
  EXPECT_EQ(agent("profile", "Performance"), "failed: Power profile is not supported by this device.");
  EXPECT_TRUE(kavo_test::shows(texts(), "Performance is not supported by this device."));
  EXPECT_EQ(kavo_test::shown_choice(dropdown("power.profile")), "Balanced");

  // Performance is a known choice that this device can't carry out, so above it ran and failed.
  // Turbo is not among the choices at all and is refused before an operation starts.
  EXPECT_EQ(agent("profile", "Turbo"), "refused: choice must be one of the offered options");
  EXPECT_EQ(device.profiles()["active"], "balanced");
  // The operation is handed over as raw JSON, past the check of the action's choices. This shows
  // that the operation rejects an unknown profile by itself and doesn't rely on the road for it.
  const std::string turbo = R"({"SetProfile":{"profile":"Turbo"}})";
  EXPECT_EQ(kavo_test::run_operation(
                *driver, Driver::ticket(90), kavo_ui::OperationClass::Effect, power_operation::kind, turbo),
            "rejected: unsupported power profile");

  // The fault is set with the window already open, so the failure arises when the change is tried
  // and not when the page is built.
  device.fault("set_power_profile", "E");
  EXPECT_EQ(agent("profile", "Power Saver"), "failed: Could not change the power profile: E");
  EXPECT_TRUE(kavo_test::shows(texts(), "Could not change the power profile: E"));
}

TEST_F(PowerRoad, TheCardsInOrderAndTheProfileRowWithoutAService) {
  const struct {
    std::string name;
    // Applied to the fixture's one device, which all rows share, so edits add up from row to row
    // and the row for the untouched device has to come first.
    std::function<void(PowerDevice&)> device;
    std::vector<std::string> in_order;
  } cases[] = {
      {"the default device",
       [](PowerDevice&) {},
       {"Battery",
        "Charge",
        "78%",
        "Status",
        "Discharging",
        "Charge cycles",
        "212",
        "Battery health",
        "91%",
        "Charge history · last 30 days · sampled at most every 15 minutes. Device names and serial numbers are never "
        "stored.",
        "Charge cap",
        "The kernel exposes start and stop thresholds; Kavo adjusts the start only when required by a lower cap.",
        "Power profile",
        "Profile",
        "Only modes supported by this device are shown. Balanced trades performance for battery life; Power Saver "
        "favours runtime; Performance favours speed.",
        "Automatic power saving",
        "Suspend when idle",
        "Suspend after",
        "Blank screen when idle",
        "Lock after",
        "Idle timeouts are applied by the compositor's power layer.",
        "Power Saver suspend",
        "Balanced suspend",
        "Performance suspend",
        "The active power profile selects its own idle timeout in the compositor; changing profile never creates a "
        "second policy owner.",
        "Power behaviour",
        "When the lid is closed",
        "When the power key is pressed",
        "When the battery is critically low",
        "You'll be warned at 15% and this action runs at 5%."}},
      {"no profile service",
       [](PowerDevice& d) { d.edit_power([](Json& power) { power.erase("profiles"); }); },
       {"Power profile",
        // In the card's title line, where it moves nothing.
        "Power-profile service is unavailable: no power-profile service is running; capabilities: no power-profile "
        "service is running.",
        "Profile",
        "Power-profile service unavailable",
        "Only modes supported by this device are shown. Balanced trades performance for battery life; Power Saver "
        "favours runtime; Performance favours speed.",
        "Automatic power saving"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.device(device);
    // Opening again for each row builds a new page from the device as just edited.
    open();
    const auto shown = texts();
    auto at = shown.begin();
    for (const auto& text : c.in_order) {
      // Texts not listed may stand in between; only the order of the listed ones is checked.
      at = std::find(at, shown.end(), text);
      ASSERT_NE(at, shown.end()) << text;
    }
  }
  // After the loop the window is that of the last row, so this holds for the device without a
  // profile service, whose row shows a text in place of the dropdown. A row added after it would
  // change what is checked here.
  EXPECT_EQ(kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), "power.profile"), nullptr);
}

// The state key and the action id are separate names, as in "power.suspend" and "suspend-after",
// and the table pins each pair along with the number of choices and the default shown. A new
// choice in one of these lists means a new count here.
TEST_F(PowerRoad, TheControlsOfferTheTablesAndStandForTheirActions) {
  open();
  const struct {
    std::string key;
    std::string action;
    std::size_t options;
    std::string placeholder;
  } controls[] = {
      {"power.profile", "profile", 3, "Balanced"},
      {"power.suspend", "suspend-after", 7, "15 minutes"},
      {"power.blank", "blank-after", 6, "10 minutes"},
      {"power.lock", "lock-after", 6, "5 minutes"},
      {"power.lid", "lid", 3, "Suspend"},
      {"power.power_key", "power_key", 3, "Suspend"},
      {"power.critical", "critical", 3, "Suspend"},
  };
  for (const auto& want : controls) {
    SCOPED_TRACE(want.key);
    const auto& control = dropdown(want.key);
    EXPECT_EQ(control.options().size(), want.options);
    EXPECT_EQ(control.placeholder(), want.placeholder);
    ASSERT_NE(control.action(), nullptr);
    EXPECT_EQ(control.action()->action_id, want.action);
  }
  // The three profile delays have no id of their own, only their keys.
  std::vector<std::string> profile_delays;
  for (const auto* control : kavo_test::find_all<kavo_ui::Dropdown>(driver->root())) {
    // The prefix picks the three delays out of all the dropdowns. The key is dereferenced without
    // a check, so a dropdown without a state key must not be added to this page.
    if (control->state_key()->starts_with("power.profile_idle.")) {
      profile_delays.push_back(control->action()->action_id);
    }
  }
  // The actions are collected in the order the controls are found, so this pins the order of the
  // rows as well as their names.
  EXPECT_EQ(profile_delays, (std::vector<std::string>{"saver-suspend", "balanced-suspend", "performance-suspend"}));
}

TEST_F(PowerRoad, AChoiceInTheWindowTakesTheRoadAndTheCommitContextFollowsIt) {
  open();
  // Before anything has been touched there is no change to describe.
  EXPECT_FALSE(pane().commit_context());
  const auto* blank = kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), "power.blank");
  ASSERT_NE(blank, nullptr);
  const auto rect = blank->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // Opening the list is enough to produce the context, before any option has been picked.
  auto context = pane().commit_context();
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->resource);
  EXPECT_EQ(context->resource->id, "settings.preference:power");
  EXPECT_EQ(context->resource->title, "Power");
  EXPECT_EQ(context->label, "Change power preferences");
  // Reading the context uses it up, so a second read without a new interaction gives nothing. This
  // is why the first result is kept in a variable.
  EXPECT_FALSE(pane().commit_context());

  auto* open_list = kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), "power.blank");
  ASSERT_TRUE(open_list->is_open());
  // Index 1 is "5 minutes", which differs from the 10 minutes in force, so the choice leads to a
  // save.
  const auto option = open_list->option_rect(1);
  ASSERT_TRUE(option);
  driver->click({(option->x0 + option->x1) / 2, (option->y0 + option->y1) / 2});
  // settings.json doesn't exist until the choice is saved, and until then the stored section reads
  // as null. If it isn't written within 16 frames, the comparison below fails on that null.
  for (int frame = 0; frame < 16 && device.power_prefs().is_null(); ++frame) {
    driver->run_frame();
  }
  EXPECT_EQ(device.power_prefs()["blank_minutes"], 5);
  EXPECT_EQ(kavo_test::shown_choice(dropdown("power.blank")), "5 minutes");
}

} // namespace
} // namespace settings::panes
