// Closing the window: it goes once the close is taken (Ctrl+Q in the frame
// that took it) and waits on no running work (an update check on a simulated
// device whose update service would take an hour is asked to stop, and the
// run is over as soon as it has ended), while what the window had taken is
// carried out and written before the run ends.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/updates/updates_pane.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <tuple>

namespace settings {
namespace {

using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;

// The two ways a person closes the window: Ctrl+Q, and the window manager's
// close button.
const struct {
  const char* name;
  void (*close)(Driver&);
  // A key is taken in a frame; the window manager's close between frames.
  std::size_t frames_taking_it;
} close_requests[] = {
    {"Ctrl+Q",
     [](Driver& driver) {
       const kavo_ui::Modifiers control{false, true, false, false};
       driver.inject(kavo_ui::Event{kavo_ui::Event::KeyPress{kavo_ui::KeyCode::Character, false, control, "q"}});
     },
     1},
    {"the window manager's close",
     [](Driver& driver) {
       driver.surface().request_close();
       driver.pump();
     },
     0},
};

TEST(Closing, CtrlQDuringAnUpdateCheckTakesTheWindowAtOnceAndTheRunEndsWhenTheStoppedCheckHasEnded) {
  for (const auto& request : close_requests) {
    SCOPED_TRACE(request.name);
    kavo_test::UpdateDevice device;
    device.edit([](Json& d) { d["updates"]["update_delay_ms"] = 3'600'000; });
    const Json offered = device.updates()["offered_update"];
    ASSERT_TRUE(offered.is_object());
    auto driver = std::move(Driver::open(settings_launch_description()).value());
    auto& road = kavo_test::install_action_road(*driver);
    dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::updates);
    driver->run_frame();
    auto* pane = kavo_test::find_widget<panes::UpdatesPane>(driver->root());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !pane->reading_status(); }));

    auto ticket = road.invoke(driver->loop(), "settings.section:updates", "check", {});
    ASSERT_TRUE(ticket) << ticket.error().display();
    driver->run_frame();
    ASSERT_GE(driver->loop().running_work(), 1U) << "the check runs on a worker";

    const auto frames = driver->frames();
    const auto closed_at = driver->clock().now();
    request.close(*driver);
    EXPECT_TRUE(driver->surface().closed()) << "the window is gone once the close is taken";
    EXPECT_EQ(driver->frames(), frames + request.frames_taking_it);

    // The stopped check's worker wakes the loop as it ends, and the closed
    // window, which holds the check, takes its end as its loop does; nothing
    // waits on the clock.
    while (driver->loop().running_work() > 0) {
      ASSERT_TRUE(kavo_test::wait_for_wake(*driver)) << "the check was not stopped";
      driver->pump();
    }
    EXPECT_EQ(driver->clock().now(), closed_at);
    EXPECT_TRUE(driver->loop().run_ended());
    EXPECT_EQ(driver->frames(), frames + request.frames_taking_it) << "nothing is drawn after the close";
    EXPECT_EQ(device.updates()["offered_update"], offered) << "the update service was stopped before it staged";
  }
}

// Agents' changes the window took just before it closed: a theme the shown
// Appearance page has not synced with yet, set-settings of Accessibility and
// Region & Formats waiting for their turn, Night Light (an operation the
// Displays pane takes) behind them, and an "open" last. The window closes
// before another frame, with every write held on a slow disk: the run goes on
// past the close patience while the writes wait, and once they land each
// change is stored. The open was not carried out.
TEST(Closing, WhatAgentsHadTakenIsStoredWhenTheWindowClosesBeforeTheirPanesSynced) {
  for (const auto& request : close_requests) {
    SCOPED_TRACE(request.name);
    kavo_test::XdgSandbox sandbox;
    auto driver = std::move(Driver::open(settings_launch_description()).value());
    auto& road = kavo_test::install_action_road(*driver);
    auto& app = dynamic_cast<SettingsApp&>(driver->root());
    app.select_section(SettingsSection::appearance);
    driver->pump();
    std::optional<kavo_test::SlowDisk> disk(std::in_place);
    const std::tuple<const char*, const char*, const char*> asked[] = {
        {"settings.section:appearance", "theme", R"({"choice": "Light"})"},
        {"settings.section:accessibility", "sticky-keys", R"({"value": true})"},
        {"settings.section:region_formats", "currency", R"({"choice": "EUR"})"},
        {"settings.section:displays", "night_light", R"({"value": true})"},
        {"settings.section:sound", "open", "{}"},
    };
    for (const auto& [resource, action, args] : asked) {
      auto ticket = road.invoke(driver->loop(), resource, action, kavo_actions::ActionArgs{Json::parse(args)});
      ASSERT_TRUE(ticket) << action << ": " << ticket.error().display();
    }
    ASSERT_EQ(road.in_flight(), std::size(asked));

    request.close(*driver);
    ASSERT_TRUE(driver->surface().closed());
    EXPECT_NE(app.current_section(), SettingsSection::sound) << "the open was carried out";
    ASSERT_TRUE(disk->reached(1)) << "nothing is written";
    driver->advance(kavo_ui::FrameLoopOptions{}.close_patience);
    EXPECT_FALSE(driver->loop().run_ended()) << "the run ended before the writes of what it took";

    disk->open();
    while (driver->loop().running_work() > 0) {
      ASSERT_TRUE(kavo_test::wait_for_wake(*driver)) << "a write never ended";
    }
    EXPECT_TRUE(driver->loop().run_ended());
    const auto stored = Json::parse(stored_file::read(*settings_json_path()).value_or("{}"), nullptr, false);
    auto at = [&stored](const char* path) {
      const Json::json_pointer pointer(path);
      return stored.contains(pointer) ? stored.at(pointer) : Json();
    };
    EXPECT_EQ(at("/appearance/theme"), "Light") << stored.dump();
    EXPECT_EQ(at("/accessibility/sticky_keys"), true) << stored.dump();
    EXPECT_EQ(at("/locale/currency"), "EUR") << stored.dump();
    EXPECT_EQ(at("/display/night_light"), true) << stored.dump();
    disk.reset();
  }
}

} // namespace
} // namespace settings
