#pragma once
// Bluetooth devices as the BlueZ service knows them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace os_actions::bluez {

struct BluetoothDevice {
  // The object path that names the device in every operation.
  std::string path;
  // The hardware address.
  std::string address;
  std::string name;
  std::string icon;
  // Signal strength in dBm, while the device is in range.
  std::optional<std::int16_t> rssi;
  // Battery percentage, when the device reports one.
  std::optional<std::uint8_t> battery;
  bool paired = false;
  bool trusted = false;
  bool connected = false;

  friend bool operator==(const BluetoothDevice&, const BluetoothDevice&) = default;
};

// The known devices in the service's order, or the service's error text.
std::expected<std::vector<BluetoothDevice>, std::string> devices();

} // namespace os_actions::bluez
