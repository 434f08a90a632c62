// The Bluetooth section of kavo-settings driven with kavo-settings-ctl: a
// nearby phone paired as an agent asks (the pairing runs on the program's
// worker), and the adapter switched off.

#include "running_settings.hpp"

#include <gtest/gtest.h>

namespace {

using namespace settings_e2e;

constexpr std::string_view phone_path = "/org/bluez/hci0/dev_5C_F9_38_A4_07_E1";

Json bluetooth_section() {
  return Json::parse(R"({
    "powered": true, "scanning": false,
    "devices": [{"path": "/org/bluez/hci0/dev_5C_F9_38_A4_07_E1", "address": "5C:F9:38:A4:07:E1",
                 "name": "Pixel 8", "icon": "phone", "rssi": -71}]})");
}

TEST(BluetoothEndToEnd, AnAgentPairsAPhoneAndSwitchesTheAdapterOff) {
  RunningSettings settings(Json{{"bluetooth", bluetooth_section()}});
  ASSERT_TRUE(settings.serving());

  auto pair = settings.ctl({"invoke", "settings.bluetooth-device:" + std::string(phone_path), "pair"});
  EXPECT_EQ(pair.status, 0) << pair.out;
  EXPECT_EQ(pair.json()["outcome"], "succeeded") << pair.out;
  EXPECT_EQ(pair.json()["message"], "Pixel 8 is paired and connected.");
  auto phone = settings.device()["bluetooth"]["devices"][0];
  EXPECT_EQ(phone["paired"], true);
  EXPECT_EQ(phone["connected"], true);

  auto off = settings.ctl({"invoke", "settings.section:bluetooth", "bluetooth", R"({"value":false})"});
  EXPECT_EQ(off.status, 0) << off.out;
  EXPECT_EQ(off.json()["message"], "Bluetooth disabled.") << off.out;
  EXPECT_EQ(settings.device()["bluetooth"]["powered"], false);
}

} // namespace
