/*
 * Builds the Bluetooth section from plain lists of devices and checks the resource tree and the
 * encoded operations. The section node carries power, scan and refresh, and each device becomes a
 * child identified by its object path. What a child offers depends on its paired and connected
 * flags. The final test looks up the power switch's binding by action id.
 */
#include "section_nodes/bluetooth_resource.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/device.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using kavo_actions::Resource;
using os_actions::bluez::BluetoothDevice;
using BluetoothDevices = std::vector<BluetoothDevice>;

std::vector<std::string> bluetooth_action_ids(const Resource& node) {
  std::vector<std::string> ids;
  for (const auto& action : node.actions) {
    ids.push_back(action.id);
  }
  return ids;
}

// Sets the path, the name and the two flags that choose a device's actions, and leaves the
// remaining text fields and lists empty. The arguments are positional, so a change to the field
// order of BluetoothDevice has to be followed here.
BluetoothDevice bluetooth_device(std::string path, std::string name, bool paired, bool connected) {
  return BluetoothDevice{std::move(path), "", std::move(name), "", {}, {}, paired, false, connected};
}

TEST(BluetoothSection, PublishesPowerDiscoveryAndRefresh) {
  const auto node = bluetooth_section(BluetoothDevices{});
  EXPECT_EQ(node.id, "settings.section:bluetooth");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Bluetooth");
  ASSERT_EQ(bluetooth_action_ids(node), (std::vector<std::string>{"bluetooth", "scan", "refresh"}));
  const auto& power = node.actions[0];
  EXPECT_EQ(power.label, "Set Bluetooth power");
  EXPECT_EQ(power.contract.tags, (std::vector<std::string>{"device-local", "bluetooth", "hardware"}));
  // Ends the test before the first parameter is read if the count is wrong.
  ASSERT_EQ(power.params.size(), 1u);
  EXPECT_EQ(power.params[0].name, "value");
  EXPECT_TRUE(power.params[0].required);
  // The argument is called "value", while the operation's field is "enabled". Turning the power
  // off therefore encodes as SetPowered with enabled set to false.
  EXPECT_EQ(power.encode(ActionArgs{nlohmann::ordered_json{{"value", false}}}),
            (EncodedAction{"settings.bluetooth-operation", R"({"SetPowered":{"enabled":false}})"}));
  EXPECT_EQ(node.actions[1].label, "Scan for Bluetooth devices");
  EXPECT_EQ(node.actions[1].encode(ActionArgs{}), (EncodedAction{"settings.bluetooth-operation", R"("StartScan")"}));
  EXPECT_EQ(node.actions[2].label, "Refresh Bluetooth devices");
  EXPECT_EQ(node.actions[2].contract.tags, (std::vector<std::string>{"device-local", "bluetooth"}));
}

TEST(BluetoothSection, EachDeviceOffersWhatItsStateAllows) {
  struct Case {
    BluetoothDevice device;
    std::vector<std::string> actions;
  };
  // An unpaired device can just be paired. A paired one can be forgotten, and its connected flag
  // chooses between disconnect and connect. For example, WH-1000XM4 is paired and connected, so it
  // offers disconnect and forget.
  const std::vector<Case> cases = {
      {bluetooth_device("/org/bluez/hci0/dev_P", "Pixel 8", false, false), {"pair"}},
      {bluetooth_device("/org/bluez/hci0/dev_W", "WH-1000XM4", true, true), {"disconnect", "forget"}},
      {bluetooth_device("/org/bluez/hci0/dev_M", "MX Master 3", true, false), {"connect", "forget"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.name);
    const auto node = bluetooth_section(BluetoothDevices{c.device});
    ASSERT_EQ(node.children.size(), 1u);
    const auto& child = node.children[0];
    // The id is built from the path and not from the name, so two devices with the same name still
    // get separate nodes.
    EXPECT_EQ(child.id, "settings.bluetooth-device:" + c.device.path);
    EXPECT_EQ(child.type, "settings.bluetooth-device");
    EXPECT_EQ(child.title, c.device.name);
    EXPECT_EQ(bluetooth_action_ids(child), c.actions);
    for (const auto& action : child.actions) {
      // Forget is the one action marked destructive; connecting, disconnecting and pairing are
      // not.
      EXPECT_EQ(action.is_destructive, action.id == "forget") << action.id;
      EXPECT_TRUE(action.params.empty());
    }
  }
}

TEST(BluetoothSection, ForgetIsDestructiveAndNamesTheDevice) {
  const auto node =
      bluetooth_section(BluetoothDevices{bluetooth_device("/org/bluez/hci0/dev_M", "MX Master 3", true, false)});
  const auto& forget = *node.children.at(0).find_action("forget");
  EXPECT_EQ(forget.label, "Forget device");
  EXPECT_EQ(forget.contract.tags,
            (std::vector<std::string>{"device-local", "bluetooth", "destructive", "live-device"}));
  // The operation identifies the device by its path, which the action takes from the node's
  // device, so the caller passes no arguments.
  EXPECT_EQ(forget.encode(ActionArgs{}),
            (EncodedAction{"settings.bluetooth-operation", R"({"Forget":{"path":"/org/bluez/hci0/dev_M"}})"}));
  const auto& connect = *node.children.at(0).find_action("connect");
  EXPECT_EQ(connect.contract.tags, (std::vector<std::string>{"device-local", "bluetooth", "live-device"}));
}

TEST(BluetoothSection, PublishesAtMostTheFirst256Devices) {
  BluetoothDevices many;
  for (int i = 0; i < 300; ++i) {
    // All devices share the name "D", which leaves the number in the path as the way to tell which
    // ones were kept. Of 0 to 299 the first 256 remain, ending with dev_255.
    many.push_back(bluetooth_device("/org/bluez/hci0/dev_" + std::to_string(i), "D", false, false));
  }
  const auto node = bluetooth_section(many);
  ASSERT_EQ(node.children.size(), 256u);
  EXPECT_EQ(node.children.back().id, "settings.bluetooth-device:/org/bluez/hci0/dev_255");
}

TEST(BluetoothSection, ThePowerSwitchBindsToTheBluetoothAction) {
  // The sandbox has to exist before the lookup and stay in scope until the test ends.
  kavo_test::XdgSandbox sandbox;
  auto binding = bluetooth_toggle_binding("bluetooth");
  ASSERT_TRUE(binding);
  // An id that is not an action of this section gives no binding.
  EXPECT_FALSE(bluetooth_toggle_binding("wifi"));
}

} // namespace
} // namespace settings
