// Closing the window while Devices & Sync applies a change that the
// privileged tool holds: the window holds the apply, which runs on a worker
// of its group, so the window goes at once, the tool is stopped, and the run
// is over as soon as that worker has ended, on the driver's clock without
// moving it.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using kavo_ui::testing::Driver;

TEST(Closing, CtrlQDuringADevicesAndSyncApplyStopsTheToolAndTheRunEndsWhenItsWorkerHasEnded) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::TempDir identity;
  kavo_test::ScopedEnv identity_env{"KAVO_IDENTITY_ROOT", identity.path().string()};
  kavo_test::write_device(sandbox, R"({"home_peer_control": {"hold": true}})");
  auto driver = std::move(Driver::open(settings_launch_description()).value());
  auto& road = kavo_test::install_action_road(*driver);
  dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::devices_sync);
  driver->run_frame();
  auto* pane = kavo_test::find_widget<panes::DeviceMeshPane>(driver->root());
  ASSERT_NE(pane, nullptr);

  auto ticket = road.invoke(driver->loop(),
                            "settings.section:devices_sync",
                            "role",
                            kavo_actions::ActionArgs().set("choice", "Always-on server"));
  ASSERT_TRUE(ticket) << ticket.error().display();
  driver->run_frame();
  ASSERT_TRUE(pane->applying()) << "the held apply runs";
  ASSERT_GE(driver->loop().running_work(), 1U) << "the apply runs on a worker";

  const auto frames = driver->frames();
  const auto closed_at = driver->clock().now();
  const kavo_ui::Modifiers control{false, true, false, false};
  driver->inject(kavo_ui::Event{kavo_ui::Event::KeyPress{kavo_ui::KeyCode::Character, false, control, "q"}});
  EXPECT_TRUE(driver->surface().closed()) << "the window is gone after the frame that took Ctrl+Q";

  // The window holds the apply: it takes the stopped tool's end at the wake
  // its worker sends, and then nothing runs any more.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return driver->loop().running_work() == 0; }))
      << "the held apply was not stopped";
  EXPECT_EQ(driver->clock().now(), closed_at);
  EXPECT_TRUE(driver->loop().run_ended());
  EXPECT_EQ(driver->frames(), frames + 1) << "nothing is drawn after the close";
  auto written = kavo_relay::RelayConfig::load(panes::relay_config_file);
  ASSERT_FALSE(written) << "the stopped tool wrote the configuration";
  EXPECT_EQ(written.error().kind, kavo_relay::ConfigError::Kind::not_found);
}

} // namespace
} // namespace settings
