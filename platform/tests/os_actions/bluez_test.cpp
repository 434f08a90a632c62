#include <os_actions/bluez.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using os_actions::bluez::BluetoothDevice;
using sim::Json;

TEST(BluezDevices, ListsTheDevicesInTheServicesOrderWithDefaults) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          Json{{"bluetooth",
                                {{"devices",
                                  {{{"path", "/org/bluez/hci0/dev_B"},
                                    {"address", "B"},
                                    {"name", "Keyboard"},
                                    {"icon", "input-keyboard"},
                                    {"rssi", -60},
                                    {"battery", 90},
                                    {"paired", true},
                                    {"trusted", true},
                                    {"connected", true}},
                                   {{"path", "/org/bluez/hci0/dev_A"}, {"address", "A"}, {"battery", 300}}}}}}}
                              .dump());
  auto devices = os_actions::bluez::devices();
  ASSERT_TRUE(devices) << devices.error();
  EXPECT_EQ(*devices,
            (std::vector<BluetoothDevice>{
                {"/org/bluez/hci0/dev_B", "B", "Keyboard", "input-keyboard", -60, 90, true, true, true},
                // Unnamed devices show their address; a battery level past 100 is not believed.
                {"/org/bluez/hci0/dev_A", "A", "A", "bluetooth", {}, {}, false, false, false},
            }));
}

TEST(BluezDevices, FailsWithTheServicesTextOrOnABrokenList) {
  struct Case {
    std::string name;
    Json document;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a scripted failure",
       {{"bluetooth", {{"devices", Json::array()}}},
        {"faults", {{"bluetooth.devices", "org.bluez.Error.NotReady: Resource Not Ready"}}}},
       "org.bluez.Error.NotReady: Resource Not Ready"},
      {"an unavailable service", {{"bluetooth", {{"available", false}}}}, "the bluetooth service is not available"},
      {"a device without a path",
       {{"bluetooth", {{"devices", {{{"name", "Ghost"}}}}}}},
       "the bluetooth service's device list is malformed"},
      {"a list that is not an array",
       {{"bluetooth", {{"devices", "none"}}}},
       "the bluetooth service's device list is malformed"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    auto devices = os_actions::bluez::devices();
    ASSERT_FALSE(devices) << c.name;
    EXPECT_EQ(devices.error(), c.error) << c.name;
  }
}

TEST(BluezDevices, TheBuiltInLaptopKnowsAConnectedAPairedAndANewDevice) {
  kavo_test::XdgSandbox sandbox;
  auto devices = os_actions::bluez::devices();
  ASSERT_TRUE(devices) << devices.error();
  auto count = [&](auto pred) { return std::ranges::count_if(*devices, pred); };
  EXPECT_GE(count([](const BluetoothDevice& d) { return d.connected; }), 1);
  EXPECT_GE(count([](const BluetoothDevice& d) { return d.paired && !d.connected; }), 1);
  EXPECT_GE(count([](const BluetoothDevice& d) { return !d.paired; }), 1);
}
