#pragma once
// Networking of the device: the wired adapter.

#include <expected>
#include <optional>
#include <string>

namespace os_actions::network {

// The wired adapter as the network service reports it. The device has a
// wired adapter when `interface` is present.
struct WiredState {
  std::optional<std::string> interface;
  // The active connection profile's name.
  std::optional<std::string> connection_name;
  std::optional<std::string> ipv4_address;
  // The adapter is switched on.
  bool enabled = false;

  friend bool operator==(const WiredState&, const WiredState&) = default;
};

// The wired adapter's state; all texts absent and `enabled` false when the
// device has none. Fails with the service's error text.
std::expected<WiredState, std::string> get_wired();

} // namespace os_actions::network
