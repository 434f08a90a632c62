/*
 * Builds the Bluetooth node from a device list: first the section's own actions, then one child
 * per listed device. Apart from the power switch, whose decoder reads a boolean argument, the
 * actions carry an operation fixed while the node is built, so a device's path is already inside
 * its action. The pane's lookup builds the whole node again and searches it, so it binds the same
 * action that the tree publishes.
 */
#include "section_nodes/bluetooth_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"
#include "section_nodes/section_nodes.hpp"

#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using os_actions::bluez::BluetoothDevice;
using namespace bluetooth_operation;

const std::vector<std::string_view> scan_tags = {"device-local", "bluetooth"};
const std::vector<std::string_view> device_tags = {"device-local", "bluetooth", "live-device"};
const std::vector<std::string_view> forget_tags = {"device-local", "bluetooth", "destructive", "live-device"};

enum class Removal { kept, destructive };

// An operation that cannot be encoded leaves its action out.
Resource with_bluetooth_action(Resource node,
                               std::string_view id,
                               std::string label,
                               const BluetoothOperation& operation,
                               const std::vector<std::string_view>& tags,
                               Removal removal = Removal::kept) {
  // The node is taken by value and handed back on both paths, so callers can chain calls and must
  // go on with the returned node.
  auto spec = bluetooth_operation_spec(id, std::move(label), operation, tags);
  if (!spec) {
    return node;
  }
  // The destructive marking comes from the removal argument alone; the "destructive" tag does not
  // set it here. A new destructive action therefore has to pass both, as "forget" does.
  return Resource::with_action(
      std::move(node), removal == Removal::destructive ? ActionSpec::destructive(std::move(*spec)) : std::move(*spec));
}

Resource device_node(const BluetoothDevice& device) {
  auto node =
      new_resource_owned(std::string(bluetooth_device_id_prefix) + device.path, bluetooth_device_type, device.name);
  // Pairing is tested first, so an unpaired device offers "pair" and nothing else, whatever its
  // connected flag says. A paired but disconnected one gets "connect" and "forget".
  if (!device.paired) {
    return with_bluetooth_action(std::move(node), "pair", "Pair", Pair{device.path}, device_tags);
  }
  node = device.connected
             ? with_bluetooth_action(std::move(node), "disconnect", "Disconnect", Disconnect{device.path}, device_tags)
             : with_bluetooth_action(std::move(node), "connect", "Connect", Connect{device.path}, device_tags);
  return with_bluetooth_action(
      std::move(node), "forget", "Forget device", Forget{device.path}, forget_tags, Removal::destructive);
}

} // namespace

Resource bluetooth_section(const std::expected<std::vector<BluetoothDevice>, std::string>& devices) {
  auto node = section_node(SettingsSection::bluetooth);
  node = Resource::with_action(std::move(node),
                               device_local_action("bluetooth",
                                                   "Set Bluetooth power",
                                                   device_switch_input_description,
                                                   bluetooth_operation::kind,
                                                   {"device-local", "bluetooth", "hardware"},
                                                   boolean_param(enabled_description),
                                                   BluetoothSwitchDecoder<SetPowered>{}));
  node = with_bluetooth_action(std::move(node), "scan", "Scan for Bluetooth devices", StartScan{}, scan_tags);
  node = with_bluetooth_action(std::move(node), "refresh", "Refresh Bluetooth devices", Refresh{}, scan_tags);
  // The power switch, scan and refresh are added before this test, so they remain available when
  // the device list could not be read.
  if (!devices) {
    return node;
  }
  for (const auto& device : first_entries(*devices)) {
    node = Resource::with_child(std::move(node), device_node(device));
  }
  return node;
}

Resource bluetooth_section() {
  return bluetooth_section(os_actions::bluez::devices());
}

// Each call lists the devices afresh, although the search is for an action of the section itself.
std::optional<kavo_actions::ActionBinding<bool>> bluetooth_toggle_binding(std::string_view action_id) {
  return optional_binding<bool>(bluetooth_section(), action_id, encode_bool_value);
}

} // namespace settings
