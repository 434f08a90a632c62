#pragma once
// Paired home servers: their records under the identity root, when each last
// answered, and the relay administration tool that checks, renames and
// removes them.

#include "identity/device_fleet.hpp"
#include "panes/device_mesh/mesh_commands.hpp"
#include "workers/held_operations.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

struct HomePeerRegistration {
  std::uint64_t schema_version = 0;
  std::string label;
  std::string user_public_key;
  std::optional<DeviceCert> device_cert;
  std::string device_node_id;
  std::string relay_service_node_id;
  // The relay's endpoint address as the file spells it; the pane does not
  // look inside.
  std::optional<std::string> relay_endpoint;
  std::vector<std::uint64_t> relay_workspace_ids;
};

inline constexpr std::string_view relay_admin_program = "/usr/bin/kavo-relay-admin";
inline constexpr std::chrono::seconds relay_admin_time_limit{60};
inline constexpr std::string_view home_peers_file = "home-peers.json";
inline constexpr std::string_view home_peer_health_file = "home-peer-health.json";
inline constexpr std::string_view pending_removals_file = "pending-home-peer-decommissions.json";
// What `admin_peer` holds while the retry of pending removals runs.
inline constexpr std::string_view pending_removals_marker = "__pending__";

namespace home_peer_command {
inline constexpr std::string_view status = "home-peer-status";
inline constexpr std::string_view rename = "home-peer-rename";
inline constexpr std::string_view remove = "home-peer-remove";
inline constexpr std::string_view retry_removals = "home-peer-retry-removals";
} // namespace home_peer_command

namespace home_peer_text {
inline constexpr std::string_view connecting = "Connecting…";
inline constexpr std::string_view checking = "Checking…";
inline constexpr std::string_view removed = "Removed";
inline constexpr std::string_view files_ready = "Online · Files ready";
inline constexpr std::string_view syncing_files = "Online · Syncing files";
inline constexpr std::string_view offline_prefix = "Offline · ";
inline constexpr std::string_view not_reachable = "not reachable";
} // namespace home_peer_text

// The strict reading of "home-peers.json"; the reader's error text.
std::expected<std::vector<HomePeerRegistration>, std::string> read_home_peers(std::string_view text);
// The file under `root`; too large, unreadable or invalid gives no servers.
std::vector<HomePeerRegistration> load_home_peers(const std::filesystem::path& root);

using PeerLastSeen = std::map<std::string, std::uint64_t>;

std::filesystem::path home_peer_health_path(const std::filesystem::path& root);
// When each server last answered; unreadable or invalid gives none.
PeerLastSeen load_home_peer_health(const std::filesystem::path& root);
// Written whole, owner-only; a failure is ignored (the times stay in memory).
void write_home_peer_health(const std::filesystem::path& root, const PeerLastSeen& last_seen);

// Whether the platform waits to finish removing a server: the pending file
// holds a non-empty array.
bool removals_pending(const std::filesystem::path& root);

// The tool's arguments for a command about one server ("--label" only with a
// label), and for the retry of pending removals.
std::vector<std::string> relay_admin_arguments(const HomePeerRegistration& peer,
                                               std::string_view subcommand,
                                               std::string_view identity_root,
                                               const std::optional<std::string>& label);
std::vector<std::string> retry_removals_arguments(std::string_view identity_root);

// The status a successful command printed: "Removed", "Online · Files ready"
// or "Online · Syncing files"; none when the output is not JSON.
std::optional<std::string_view> answered_status_text(std::string_view output);

// A command of the relay administration the window holds: about one
// server, or the retry of pending removals.
struct AdminStep {
  std::string subcommand;
  // The server's node; the marker for the retry of pending removals.
  std::string node;
  // Its name, for a failure told after its page went.
  std::string label;
};

// How it ended: what the server's card says now, none when the tool's
// answer could not be read; after an answer, when it came and the servers
// read again.
struct AdminEnd {
  bool answered = false;
  std::optional<std::string> status = {};
  std::optional<std::uint64_t> seen_at = {};
  std::optional<std::vector<HomePeerRegistration>> home_peers = {};
};

// What the end of an administration command makes of its outcome: the
// card's status, and after an answer the time it came, written with the
// others into the health file, and the servers read again. On the
// calling worker.
AdminEnd admin_end(const MeshCommandOutcome& outcome,
                   const std::string& node,
                   PeerLastSeen last_seen,
                   const std::filesystem::path& identity_root);

// A person's rename or removal is answered by the card's status; a failed
// one names the server.
HeldOutcome admin_outcome(const AdminStep& step, const StepEnd<AdminEnd>& end);

// Milliseconds since the Unix epoch, 0 before it.
std::uint64_t unix_time_millis(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// "Offline · Last seen just now", "… {n} min ago" or "… {n} h ago".
std::string offline_since_text(std::uint64_t last_seen,
                               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The availability badge of a status text.
struct PeerBadge {
  std::string_view label;
  int tone = 2;
};
PeerBadge peer_badge(std::string_view status);

} // namespace settings::panes
