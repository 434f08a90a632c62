// Closing the window while an update check runs on a simulated device whose
// update service would take an hour: the window goes once the close is taken
// (Ctrl+Q in the frame that took it), the check's command is asked to stop,
// and the run is over as soon as the stopped check has ended, on the
// driver's clock without moving it.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/updates/updates_pane.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

    // The stopped check's worker wakes the loop as it ends; nothing waits on
    // the clock.
    while (driver->loop().running_work() > 0) {
      ASSERT_TRUE(kavo_test::wait_for_wake(*driver)) << "the check was not stopped";
    }
    EXPECT_EQ(driver->clock().now(), closed_at);
    EXPECT_TRUE(driver->loop().run_ended());
    EXPECT_EQ(driver->frames(), frames + request.frames_taking_it) << "nothing is drawn after the close";
    EXPECT_EQ(device.updates()["offered_update"], offered) << "the update service was stopped before it staged";
  }
}

} // namespace
} // namespace settings
