/*
 * Builds the Bluetooth section's resource from empty settings sources and compares its action ids
 * and child titles with fixed lists. Each test opens its sandbox first, then builds the node, so
 * the children come from the simulated device.
 */
#include "resource_tree/section_resource.hpp"

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

kavo_actions::Resource bluetooth_node() {
  kavo_ui::StateDocument document;
  SettingsPrefs prefs;
  std::vector<accounts::Account> accounts;
  KeyboardLayoutCatalog keyboard_layouts;
  return section_resource(SettingsSection::bluetooth, SectionSources{document, prefs, accounts, keyboard_layouts});
}

std::vector<std::string> bluetooth_node_action_ids(const kavo_actions::Resource& node) {
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
  }
  return ids;
}

TEST(BluetoothNode, CarriesOpenFirstAndTheDevicesOfTheDevice) {
  // No device file is written here, so the three titles below come from the sandbox's default
  // device.
  kavo_test::XdgSandbox sandbox;
  const auto node = bluetooth_node();
  EXPECT_EQ(bluetooth_node_action_ids(node), (std::vector<std::string>{"open", "bluetooth", "scan", "refresh"}));
  std::vector<std::string> titles;
  for (const auto& child : node.children) {
    titles.push_back(child.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"WH-1000XM4", "MX Master 3", "Pixel 8"}));
}

TEST(BluetoothNode, AFailingDeviceListLeavesTheSectionActionsOnly) {
  kavo_test::XdgSandbox sandbox;
  // The fault has to be in place before the node is built. It costs the node its children, while
  // all four actions stay.
  kavo_test::write_device(sandbox, R"({"faults": {"bluetooth.devices": "org.bluez.Error.NotReady"}})");
  const auto node = bluetooth_node();
  EXPECT_EQ(bluetooth_node_action_ids(node), (std::vector<std::string>{"open", "bluetooth", "scan", "refresh"}));
  EXPECT_TRUE(node.children.empty());
}

} // namespace
