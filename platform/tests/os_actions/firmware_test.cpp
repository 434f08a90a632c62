#include <os_actions/firmware.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

TEST(FirmwareService, EveryCallFailsWhileTheDeviceHasNoFirmwareDaemon) {
  kavo_test::XdgSandbox sandbox;
  const std::string text = "the firmware service is not available";
  EXPECT_EQ(os_actions::firmware::refresh_firmware_metadata().error(), text);
  EXPECT_EQ(os_actions::firmware::get_firmware_updates().error(), text);
  EXPECT_EQ(os_actions::firmware::get_firmware_history().error(), text);
  os_actions::firmware::FirmwareUpdate update;
  update.name = "System Firmware";
  EXPECT_EQ(os_actions::firmware::start_firmware_install({update}).error(), text);
}
