#pragma once
// Bluetooth as the BlueZ service knows it: the adapter's power and discovery,
// and the devices with their pairing, connection, trust, alias and removal.
// Every call may run on any thread (pairing runs on a worker).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

using Result = std::expected<void, std::string>;

namespace pair_outcome {
// Pairing itself failed.
struct Failed {
  std::string error;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// Paired; the connection made right after either worked (no error) or failed
// with its text.
struct Paired {
  std::optional<std::string> connect_error;
  friend bool operator==(const Paired&, const Paired&) = default;
};
} // namespace pair_outcome

using PairOutcome = std::variant<pair_outcome::Failed, pair_outcome::Paired>;

// The known devices in the service's order, or the service's error text.
std::expected<std::vector<BluetoothDevice>, std::string> devices();

std::expected<bool, std::string> is_powered();
std::expected<bool, std::string> is_scanning();
// Powering off ends discovery and drops every connection.
Result set_powered(bool enabled);
Result start_scan();
Result stop_scan();
// Pairs the device and then connects it; the error is for a call that could
// not be made at all (no such device, the adapter off).
std::expected<PairOutcome, std::string> pair(std::string_view path);
Result cancel_pairing(std::string_view path);
Result connect(std::string_view path);
Result disconnect(std::string_view path);
Result set_trusted(std::string_view path, bool trusted);
// An empty alias gives the device its own name back.
Result set_alias(std::string_view path, std::string_view alias);
// Removes the bond and the device's entry.
Result forget(std::string_view path);

} // namespace os_actions::bluez
