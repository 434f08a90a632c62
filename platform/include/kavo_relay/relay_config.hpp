#pragma once
// The relay service's configuration: this device's role in the mesh, the
// workspaces it keeps and how much of each, and the relay services it offers.
// The file is written by the privileged home-peer tool; the program only
// reads it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavo_relay {

enum class DeviceRole : std::uint8_t { interactive = 0, always_on = 1, hybrid = 2 };

namespace replication {
struct WorkspaceOnly {
  bool operator==(const WorkspaceOnly&) const = default;
};
struct OnDemand {
  bool operator==(const OnDemand&) const = default;
};
struct Full {
  bool operator==(const Full&) const = default;
};
// Full copies of the listed folders only, on demand for the rest.
struct Selected {
  std::vector<std::string> folders;
  bool operator==(const Selected&) const = default;
};
} // namespace replication

using ReplicationMode =
    std::variant<replication::WorkspaceOnly, replication::OnDemand, replication::Full, replication::Selected>;

struct WorkspaceBinding {
  ReplicationMode replication = replication::OnDemand{};
  // Folders the binding pins on this device beyond its mode.
  std::vector<std::string> pinned;
  std::uint64_t workspace_id = 0;
  bool serving = false;

  bool operator==(const WorkspaceBinding&) const = default;
};

struct ConfigError {
  enum class Kind { not_found, io, invalid };
  Kind kind = Kind::invalid;
  std::string text;

  const std::string& display() const { return text; }
};

struct RelayConfig {
  std::filesystem::path state_dir;
  std::filesystem::path status_file;
  std::vector<WorkspaceBinding> workspaces;
  bool serving = false;
  bool full_content_replication = false;
  bool inbound_relay = false;
  bool remote_control_relay = false;
  bool app_serving = false;
  bool compute = false;
  DeviceRole role = DeviceRole::interactive;
  // The keys this version does not know (a newer tool's), as TOML text,
  // of the file and of each workspace by id; written back as read.
  std::string unknown_keys;
  std::map<std::uint64_t, std::string> workspace_unknown_keys;

  bool operator==(const RelayConfig&) const = default;

  // The configuration of a device that has none: a personal device that
  // serves nothing, with the relay's state on the device.
  static RelayConfig default_config();
  // The configuration in `path` ("/etc/kavo/relay.toml" names the device's
  // own file); not found is told apart from other errors.
  static std::expected<RelayConfig, ConfigError> load(const std::filesystem::path& path);
  // The configuration in the TOML text; reports only the invalid kind.
  static std::expected<RelayConfig, ConfigError> read(std::string_view text);
  // Drops the binding of the workspace; nothing when there is none.
  void remove_workspace(std::uint64_t id);
};

// The names the file and the home-peer tool use.
std::string_view role_name(DeviceRole role);
std::string_view replication_name(const ReplicationMode& mode);

// The TOML text of the configuration (an error for an id the file's signed
// integers cannot hold); `RelayConfig::read` reads it back.
std::expected<std::string, std::string> relay_toml(const RelayConfig& config);

// The workspace id of a collaboration room: a stable hash of its text, which
// must not be empty.
std::expected<std::uint64_t, std::string> room_workspace_id(std::string_view room);

} // namespace kavo_relay
