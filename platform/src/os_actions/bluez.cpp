// Bluetooth over the device's "bluetooth" section:
//   {"powered": true, "scanning": false,
//    "devices": [{"path": "/org/bluez/hci0/dev_…", "address": "…", "name": "…", "icon": "audio-headphones",
//                 "rssi": -52, "battery": 80, "paired": true, "trusted": true, "connected": false}, …]}
// Every device needs its "path"; the other members have defaults.

#include <os_actions/bluez.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

namespace os_actions::bluez {
namespace {

constexpr std::string_view service = "bluetooth";

std::optional<BluetoothDevice> device_of(const sim::Json& entry) {
  auto path = sim::text_member(entry, "path");
  if (!path || path->empty()) {
    return std::nullopt;
  }
  BluetoothDevice device;
  device.path = std::move(*path);
  device.address = sim::text_member(entry, "address").value_or("");
  device.name = sim::text_member(entry, "name").value_or(device.address);
  device.icon = sim::text_member(entry, "icon").value_or("bluetooth");
  device.rssi = sim::integer_member<std::int16_t>(entry, "rssi");
  if (auto battery = sim::integer_member<std::uint8_t>(entry, "battery"); battery && *battery <= 100) {
    device.battery = battery;
  }
  device.paired = sim::flag_member(entry, "paired").value_or(false);
  device.trusted = sim::flag_member(entry, "trusted").value_or(false);
  device.connected = sim::flag_member(entry, "connected").value_or(false);
  return device;
}

} // namespace

std::expected<std::vector<BluetoothDevice>, std::string> devices() {
  auto section = sim::device().read(service, "devices");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(*section, "devices", service, "device list", device_of);
}

} // namespace os_actions::bluez
