#pragma once
// What the device-mesh tools share: the devices waiting nearby to pair, the
// home servers' scripted answers, and the home-peer files under the identity
// root that the tools write and the program reads.

#include "tool_support.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim::tools::device_mesh {

inline constexpr std::string_view section = "device_mesh";
inline constexpr std::string_view home_peers_file = "home-peers.json";
inline constexpr std::string_view pending_removals_file = "pending-home-peer-decommissions.json";
inline constexpr int failed_status = 1;

// The value after `--name` in `args`; none when it is absent or has none.
std::optional<std::string> option(std::span<const std::string> args, std::string_view name);

// The first device of the kind ("device" or "server") waiting nearby, as it
// is listed (with its "kind").
std::optional<Json> nearby(const Json& section, std::string_view kind);

// Takes the nearby device of that kind, node and service off the list: it
// has paired. Its entry, or the reason it cannot.
std::expected<Json, std::string>
take_nearby(DeviceStore& device, std::string_view kind, std::string_view node, std::string_view service);

// A JSON array file under the identity root; a missing file is empty.
std::expected<Json, std::string> read_array(const std::filesystem::path& path);
// Written whole and atomically, owner-only.
std::expected<void, std::string> write_json(const std::filesystem::path& path, const Json& value);

// The home server's scripted answers ("reachable", "files_ready",
// "decommissioned"), each with its default.
struct PeerScript {
  bool reachable = true;
  bool files_ready = true;
  bool decommissioned = false;
  // Printed as it stands in place of the status object.
  std::optional<std::string> status_output;
};
PeerScript peer_script(const Json& section, std::string_view node);

// Waits while the section's "hold_admin" is true, so a test decides when a
// relay administration or a discovery ends.
void wait_while_admin_held(DeviceStore& device);

} // namespace sim::tools::device_mesh
