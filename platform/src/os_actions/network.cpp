// Networking over the device's "network" section:
//   {"wired": {"interface": "enp0s31f6", "connection_name": "Wired connection 1",
//              "ipv4_address": "192.168.1.42", "enabled": true}, …}
// A device without "wired" (or without its "interface") has no wired adapter.

#include <os_actions/network.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

namespace os_actions::network {
namespace {

constexpr std::string_view service = "network";

} // namespace

std::expected<WiredState, std::string> get_wired() {
  auto section = sim::device().read(service, "get_wired");
  if (!section) {
    return std::unexpected(section.error());
  }
  auto wired = section->find("wired");
  if (wired == section->end() || !wired->is_object()) {
    return WiredState{};
  }
  auto interface = sim::text_member(*wired, "interface");
  if (!interface || interface->empty()) {
    return WiredState{};
  }
  return WiredState{
      std::move(interface),
      sim::text_member(*wired, "connection_name"),
      sim::text_member(*wired, "ipv4_address"),
      sim::flag_member(*wired, "enabled").value_or(false),
  };
}

} // namespace os_actions::network
