#pragma once
// The Bluetooth node of the resource tree: the power switch, discovery and
// refresh, and one node per known device whose actions follow its state
// (pair a new device; connect or disconnect a paired one; forget it); and
// the lookup through which the Bluetooth pane binds its power switch.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>
#include <os_actions/bluez.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view bluetooth_device_id_prefix = "settings.bluetooth-device:";
inline constexpr std::string_view bluetooth_device_type = "settings.bluetooth-device";

// The section node without "open", from the device list given; a list that
// could not be read gives the node without children.
kavo_actions::Resource
bluetooth_section(const std::expected<std::vector<os_actions::bluez::BluetoothDevice>, std::string>& devices);
// The same from the device's Bluetooth devices as they are now.
kavo_actions::Resource bluetooth_section();

// The boolean binding ({"value": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<bool>> bluetooth_toggle_binding(std::string_view action_id);

} // namespace settings
