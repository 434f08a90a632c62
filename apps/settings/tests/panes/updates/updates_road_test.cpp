// The Updates page in the running window on a simulated device: operations
// taken through the action road, by an agent or a click, and what the page
// shows while they run and after.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/updates/updates_pane.hpp"
#include "update_system/image_status.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/page_builds.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_actions::ActionArgs;
using kavo_ui::ActionRoad;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;
using kavo_test::UpdateDevice;

constexpr std::string_view updates_id = "settings.section:updates";
// Tall enough for the whole page, so every button can be clicked where it is.
constexpr kavo_ui::SurfaceSize tall_window{1280, 2000, 1.0};

// Searches depth first and tests the widget itself before its children, so with several matches
// the first in tree order wins. The cast means subclasses of W match too, and the predicate runs
// only on a widget that passed it. Null means nothing matched, so callers check before
// dereferencing.
template <class W> W* find_widget(kavo_ui::Widget& widget, const std::function<bool(const W&)>& wanted) {
  if (auto* found = dynamic_cast<W*>(&widget); found != nullptr && wanted(*found)) {
    return found;
  }
  for (auto* child : widget.children_mut()) {
    if (auto* found = find_widget<W>(*child, wanted)) {
      return found;
    }
  }
  return nullptr;
}

class UpdatesRoad : public kavo_test::SectionWindow {
protected:
  // The section must be open before the wait, because pane() dereferences its search result
  // without a check. A fatal failure here makes gtest skip the test body.
  void SetUp() override {
    open_section(SettingsSection::updates, kavo_test::window_of(tall_window));
    driver->run_frame();
    // Once the status read has ended, the first expectations of a test see read values and not the
    // page's state while it is still reading.
    ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().reading_status(); }));
  }

  UpdatesPane& pane() { return *kavo_test::find_widget<UpdatesPane>(driver->root()); }

  std::vector<std::string> page() { return kavo_test::page_texts(driver->root()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }
  // The value beside a label in the page's rows.
  std::string value_after(std::string_view label) {
    auto texts = page();
    auto found = std::find(texts.begin(), texts.end(), label);
    // The end is tested before std::next, which must not be applied to it. A missing label and a
    // label with nothing after it both give an empty string, so a comparison with a real value
    // fails instead of crashing.
    return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
  }

  // Runs frames, waiting for the pane's workers to wake the loop, until the
  // outcome is there.
  RoadOutcome finish(const std::string& ticket) {
    // The bound turns an operation that never ends into a failed test instead of a hang.
    for (int frame = 0; frame < 64; ++frame) {
      // The outer layer must hold a value before the inner one can be tested, and the inner one
      // stays empty while the operation runs. Both cases just go on to the next frame.
      auto outcome = road->poll(driver->loop(), ticket, false);
      if (outcome && *outcome) {
        // One more pump after the outcome arrives, so the page has taken it in before the caller
        // reads its texts.
        driver->pump();
        return **outcome;
      }
      // The wait happens only when the pump had nothing to do. If no wake comes either, further
      // frames could bring nothing new and the loop ends early.
      if (driver->pump() == 0 && !kavo_test::wait_for_wake(*driver)) {
        break;
      }
    }
    // A fatal assertion cannot be used in a function that returns a value, so the test goes on
    // with a default outcome and its own expectations run against that.
    ADD_FAILURE() << "no outcome";
    return {};
  }
  std::string start(std::string_view action, ActionArgs args = ActionArgs()) {
    auto ticket = road->invoke(driver->loop(), updates_id, action, std::move(args));
    // The streamed error is evaluated only when the expectation fails, so error() is never read
    // from a ticket that exists.
    EXPECT_TRUE(ticket) << ticket.error().display();
    return ticket.value_or("");
  }

  // Constructed with the fixture, hence before SetUp opens the window. Each test gets its own
  // fixture object, and edits go through this member.
  UpdateDevice device;
};

TEST_F(UpdatesRoad, ACheckShowsItIsRunningThenTheStagedUpdate) {
  ASSERT_TRUE(shows("Check for updates"));
  // The device's clock stands still, so the minute cannot turn between the
  // check and the comparison.
  device.edit([](Json& d) {
    d["time"]["timezone"] = "Europe/Amsterdam";
    // 1797080700 is 13:05 UTC on 12 December 2026. Amsterdam is one hour ahead in winter, which
    // gives the 14:05 expected under "Last checked".
    d["time"]["now"] = 1797080700;
  });
  auto ticket = start("check");
  // A single frame shows the running state. Calling finish first would run on to the outcome and
  // the "Checking" text would be gone.
  driver->run_frame();
  EXPECT_TRUE(shows("Checking for updates…")) << "the service has not answered the pane yet";
  EXPECT_FALSE(shows("Check for updates"));

  auto outcome = finish(ticket);
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "update check finished");
  EXPECT_TRUE(shows("Check for updates"));
  EXPECT_TRUE(shows("Update ready: 42.20261210.0"));
  EXPECT_TRUE(shows("Restart & update"));
  EXPECT_EQ(value_after("Last checked"), "Saturday 12 December 2026 14:05");
}

TEST_F(UpdatesRoad, TheCurrentVersionIsTheDevicesReleaseNotTheHosts) {
  EXPECT_EQ(value_after("Current version"), "Kavo 42 (Workstation)");
}

TEST_F(UpdatesRoad, TheScheduleDropdownShowsTheChosenSchedule) {
  // The choice goes through the action road and not through the dropdown, so the test shows that
  // the control follows a change it did not make itself.
  auto outcome = finish(start("schedule", ActionArgs().set("choice", "Daily")));
  EXPECT_EQ(outcome.message, "update schedule changed");
  auto* dropdown = find_widget<kavo_ui::Dropdown>(
      driver->root(), [](const kavo_ui::Dropdown& d) { return d.state_key() == std::string(schedule_key); });
  ASSERT_NE(dropdown, nullptr);
  // The schedule may stand as the selection or as the placeholder; either is accepted, with the
  // selection taken first.
  EXPECT_EQ(dropdown->selected().value_or(dropdown->placeholder().value_or("")), "Daily");
}

TEST_F(UpdatesRoad, OutcomesShowTheirLineInTheCardOfTheirControl) {
  // Restricting the texts to one titled card is what proves where a line stands; a search of the
  // whole page would not. A missing card gives no texts, so the expectation fails without a null
  // dereference.
  const auto card_texts = [&](std::string_view title) {
    const auto* card = find_widget<kavo_ui::Card>(
        driver->root(), [&](const kavo_ui::Card& c) { return c.title() == std::optional<std::string>(title); });
    return card == nullptr ? std::vector<std::string>{} : kavo_test::page_texts(*card);
  };
  // Must be set before the action: the request is to turn automatic updates off, and the expected
  // line says they are still on.
  device.edit([](Json& d) { d["updates"]["timer_change_ignored"] = true; });
  auto refused = finish(start("automatic", ActionArgs().set("value", false)));
  EXPECT_EQ(refused.kind, RoadOutcome::Kind::failed);
  EXPECT_TRUE(
      kavo_test::shows(card_texts("Details"), "Automatic updates are still on. The system did not accept the change."));

  auto rolled = finish(start("rollback"));
  EXPECT_EQ(rolled.message, "previous system image selected for next boot");
  EXPECT_TRUE(kavo_test::shows(card_texts("Go back to the previous image"),
                               "Done. The previous image is what this machine will boot next. Restart when you are "
                               "ready — nothing has been removed, so this is reversible."));
  EXPECT_EQ(kavo_test::card_titles(driver->root()).front(), "Update overview") << "no card above the first";
}

TEST_F(UpdatesRoad, AClickOnRollBackOpensTheReview) {
  ASSERT_FALSE(shows("Roll back and restart later"));
  // Opening the page may already have run commands, so only entries added after this point count
  // against the click.
  const auto runs = device.command_log();
  auto roll_back = [this] {
    return find_widget<kavo_ui::Button>(driver->root(),
                                        [](const kavo_ui::Button& b) { return b.label() == "Roll back…"; });
  };
  ASSERT_NE(roll_back(), nullptr);
  // The rectangle is copied before the click, so nothing depends on this button object surviving
  // what the click does to the page.
  const auto rect = roll_back()->get_rect();

  ASSERT_LE(rect.y1, tall_window.height) << "the whole page is in the window";
  // The middle of the button: edges at 100 and 220 would give 160.
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  driver->pump();
  EXPECT_TRUE(shows("Roll back to ghcr.io/kavo-os/kavo:stable"));
  EXPECT_TRUE(shows("Roll back and restart later"));
  auto after = device.command_log();
  // Skips as many entries as the log held before the click, which relies on the log only growing.
  EXPECT_FALSE(std::any_of(after.begin() + static_cast<std::ptrdiff_t>(runs.size()), after.end(), [](const auto& run) {
    return run.find("rollback") != std::string::npos;
  })) << "opening the review rolls nothing back";
  EXPECT_EQ(dynamic_cast<SettingsApp&>(driver->root()).held().status_line(), "");
}

TEST_F(UpdatesRoad, FramesWithoutAChangeKeepThePageAndAChangeBuildsItOnce) {
  auto& pane = *find_widget<UpdatesPane>(driver->root(), [](const UpdatesPane&) { return true; });
  // Pages are compared by address: the same pointer means the page was kept, another means it was
  // rebuilt. The pointers are never dereferenced, so an old one may outlive its page.
  const auto* page = kavo_test::shown_page(pane);
  // Requires that frames really ran in these ten seconds; without any, the unchanged pointer would
  // prove nothing.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(pane), page);

  EXPECT_EQ(finish(start("schedule", ActionArgs().set("choice", "Daily"))).kind, RoadOutcome::Kind::succeeded);
  const auto* changed = kavo_test::shown_page(pane);
  EXPECT_NE(changed, page);
  // A second idle stretch shows that the change led to one build and not to a new one on later
  // frames.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);
  EXPECT_EQ(kavo_test::shown_page(pane), changed);
}

TEST_F(UpdatesRoad, FirmwareThatNeedsACIsNotInstalledOnBattery) {
  ASSERT_EQ(device.document()["power"]["battery"]["state"], "discharging") << "the default device runs on battery";
  ASSERT_TRUE(shows("Before installing: Connect the AC adapter"));
  // A copy of the whole firmware subtree, so the comparison at the end catches a change to the
  // pending updates, the history or anything else in it.
  const auto before = device.document()["firmware"];
  auto refused = finish(start("install-firmware"));
  const std::string text = "Firmware upgrades could not be installed: the device is running on battery; connect the "
                           "AC adapter to install System Firmware";
  EXPECT_EQ(refused.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(refused.message, text);
  EXPECT_TRUE(shows(text));
  EXPECT_TRUE(shows("Install firmware upgrades")) << "nothing is installing";
  EXPECT_TRUE(shows("0.1.12 → 0.1.14"));
  EXPECT_EQ(device.document()["firmware"], before) << "nothing moved to the history";
}

// A person in a window of 800 scrolls to the firmware card and presses
// Install: the refusal stands beside that button in its card, no card comes
// above the first one, nothing in view moves, and the window says nothing
// again over the page.
TEST_F(UpdatesRoad, AFirmwareRefusalStandsInTheFirmwareCardAndMovesNothing) {
  // SetUp opened the window 2000 high; at 800 the test scrolls to the button before pressing it.
  driver->surface().resize(kavo_ui::SurfaceSize{1280, 800, 1.0});
  driver->pump();
  // Looks the button up afresh on each use, since the refusal may rebuild the page and leave an
  // earlier pointer stale.
  auto install = [&] {
    return kavo_test::find_control<kavo_ui::Button>(driver->root(), "settings.updates.firmware.install");
  };
  ASSERT_NE(wheel_into_view("settings.updates.firmware.install"), nullptr);
  // Lets movement left from the wheel end before the position is recorded, otherwise it could pass
  // for a shift caused by the refusal.
  driver->advance(std::chrono::seconds(1));
  const kavo_ui::Rect pressed = install()->get_rect();
  click_on(*install());
  const std::string refused = "Firmware upgrades could not be installed: the device is running on battery; connect "
                              "the AC adapter to install System Firmware";
  // A click gives the test no ticket to pass to finish, so it waits until the road has nothing in
  // flight and the text is on the page.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0 && shows(refused); }));
  driver->pump();

  const auto* card = find_widget<kavo_ui::Card>(driver->root(), [](const kavo_ui::Card& c) {
    return c.title() == std::optional<std::string>("Device firmware");
  });
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*card), refused)) << "in the card of the button pressed";
  EXPECT_EQ(kavo_test::card_titles(driver->root()).front(), "Update overview") << "no card above the first";
  ASSERT_NE(install(), nullptr);
  EXPECT_EQ(install()->get_rect(), pressed) << "the button stays under the pointer";
  EXPECT_FALSE(road->shown_notice()) << "the card says it in view";
}

TEST_F(UpdatesRoad, InstallFirmwareRunsTheInstallerAndThePageOffersTheRestart) {
  // The default device on AC, its script played without its pauses: the
  // installer's wakes alone bring each event to the page.
  device.edit([](Json& d) {
    // Charging lifts the refusal that the default, discharging device gives to the same action.
    d["power"]["battery"]["state"] = "charging";
    for (auto& step : d["firmware"]["install"]) {
      step.erase("delay_ms");
    }
  });
  ASSERT_TRUE(shows("Install firmware upgrades"));
  auto installed = finish(start("install-firmware"));
  EXPECT_EQ(installed.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(installed.message, "firmware installation finished");
  for (const auto* text : {"Firmware installation finished. Restart to activate the update.",
                           "Device firmware is up to date",
                           "Restart required",
                           "Restart now",
                           "0.1.12 → 0.1.14 · success"}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  // Read after the install has finished: the update must have left the pending list and stand
  // first in the history.
  const auto firmware = device.document()["firmware"];
  EXPECT_TRUE(firmware["updates"].empty());
  EXPECT_EQ(firmware["history"][0]["name"], "System Firmware");
  EXPECT_EQ(firmware["history"][0]["state"], "success");

  auto restarted = finish(start("restart"));
  EXPECT_EQ(restarted.kind, RoadOutcome::Kind::succeeded) << restarted.message;
  // The simulated device records the request, and exactly one entry shows that the restart was
  // asked for once.
  EXPECT_EQ(device.updates()["reboot_requests"].size(), 1U);
}

} // namespace
} // namespace settings::panes
