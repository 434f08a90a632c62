/*
 * Writes a privacy section into a sandboxed device and checks the status read back from it. The
 * status comes back as a plain value with no error channel, so bad input has to show up as default
 * values, which the second test pins down.
 */
#include <os_actions/privacy.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

namespace {

using os_actions::privacy::MicMute;
using os_actions::privacy::PrivacyDevice;

TEST(PrivacyStatus, ReadsTheDevicesUsesSwitchesAndMuteState) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"privacy": {
      "active_uses": [{"app_id": "org.example.Call", "display_name": "Call", "detail": "call", "device": "camera"},
                      {"app_id": "x", "display_name": "X", "detail": "", "device": "speaker"},
                      {"app_id": "org.example.Rec", "display_name": "Recorder", "detail": "", "device": "microphone"}],
      "camera_present": true, "mic_mute": "muted", "mic_switch": 2, "camera_switch": 3}})");
  const auto status = os_actions::privacy::get_privacy_status();
  // The speaker entry is skipped without spoiling the entries around it, so the microphone use
  // that was third in the document is now at index 1. The size is asserted first because the lines
  // below index into the list.
  ASSERT_EQ(status.active_uses.size(), 2U) << "a use of no known device is left out";
  EXPECT_EQ(status.active_uses[0].display_name, "Call");
  EXPECT_EQ(status.active_uses[0].device, PrivacyDevice::camera);
  EXPECT_EQ(status.active_uses[1].device, PrivacyDevice::microphone);
  EXPECT_TRUE(status.camera_present);
  EXPECT_EQ(status.mic_mute, MicMute::muted);
  EXPECT_EQ(status.mic_switch, 2);
  EXPECT_EQ(status.camera_switch, 3);
}

// The uses are a number instead of a list, the mute state is a boolean and the switch value is 9.
// None of these gets through: the list is empty, mute is unavailable and the switch reads 0.
TEST(PrivacyStatus, AnUnreadableSectionGivesTheEmptyStatus) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"privacy": {"active_uses": 4, "mic_switch": 9, "mic_mute": true}})");
  const auto status = os_actions::privacy::get_privacy_status();
  EXPECT_TRUE(status.active_uses.empty());
  EXPECT_FALSE(status.camera_present);
  EXPECT_EQ(status.mic_mute, MicMute::unavailable);
  EXPECT_EQ(status.mic_switch, 0);
}

} // namespace
