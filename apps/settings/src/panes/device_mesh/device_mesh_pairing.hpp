#pragma once
// Pairing a new device: a nearby discovery by the enrolment tool, then the
// approval of what it found through the privileged home-peer tool, as a
// personal device of this identity or as a home server.

#include "identity/fleet_device.hpp"
#include "pane_lists/list_orders.hpp"
#include "panes/device_mesh/home_peers.hpp"
#include "panes/device_mesh/mesh_commands.hpp"
#include "workers/held_operations.hpp"

#include <kavo_relay/relay_config.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The device a discovery found, waiting for approval.
struct PairCandidate {
  std::string device_node_id;
  std::string relay_service_node_id;
  std::string label;
  std::string verification_code;
};

// A pairing step the window holds: a discovery, or the approval of the
// device it found.
struct PairingStep {
  bool personal = false;
  // The device being approved; none for a discovery.
  std::optional<PairCandidate> candidate;
};

// How a step ended: the line the pairing cards show (a failure is the
// person's to retry), what a discovery found, and after an approval the
// home servers and the trusted devices read again.
struct PairingAnswer {
  HeldOutcome line;
  std::optional<PairCandidate> found = {};
  std::optional<std::vector<HomePeerRegistration>> home_peers = {};
  std::optional<std::expected<std::vector<FleetDevice>, std::string>> devices = {};
};

inline constexpr std::string_view enroll_program = "/usr/bin/kavo-enroll";
inline constexpr std::chrono::seconds discovery_time_limit{30};
inline constexpr std::chrono::seconds approval_time_limit{600};
inline constexpr std::string_view approve_enrollment_key = "device_mesh.approve_enrollment.edit";
inline constexpr std::string_view approve_personal_device_key = "device_mesh.approve_personal_device.edit";
// The pairing buttons, and the Cancel of a found device's approval.
inline constexpr std::string_view personal_button_id = "device_mesh.approve_personal_device";
inline constexpr std::string_view server_button_id = "device_mesh.approve_enrollment";
inline constexpr std::string_view cancel_candidate_id = "device_mesh.cancel_candidate";
inline constexpr std::string_view cancel_candidate_key = "device_mesh.cancel_candidate.edit";

namespace pairing_text {
inline constexpr std::string_view looking_personal = "Looking for your new device…";
inline constexpr std::string_view looking_server = "Looking for your new home server…";
inline constexpr std::string_view invalid_identity = "Nearby discovery returned an invalid identity";
inline constexpr std::string_view personal_added = "Personal device added";
inline constexpr std::string_view server_paired = "Home server paired";
inline constexpr std::string_view window_closed = "the pairing window closed or was cancelled";
} // namespace pairing_text

// A discovery's standard output: an object with the four strings (other keys
// ignored) or an array of them in order; the reader's error text.
std::expected<PairCandidate, std::string> read_pair_candidate(std::string_view text);

// The arguments of the enrolment tool's discovery.
std::vector<std::string> discovery_arguments(bool personal);

// The workspaces a new home server keeps: the configuration's bindings in
// order, else every workspace this device knows.
std::vector<std::uint64_t> enrollment_workspace_ids(const kavo_relay::RelayConfig& config,
                                                    const std::vector<WorkspaceEntry>& workspaces);

// The arguments after "pkexec" of a personal-device approval and of a
// home-server approval.
std::vector<std::string> device_approval_arguments(const PairCandidate& candidate,
                                                   std::string_view identity_root,
                                                   std::string_view identity_dir);
std::vector<std::string> enrollment_approval_arguments(const PairCandidate& candidate,
                                                       std::string_view identity_root,
                                                       const std::vector<std::uint64_t>& workspace_ids);

// The line of a step's command outcome, and what a discovery found.
PairingAnswer pairing_answer(const PairingStep& step, const MeshCommandOutcome& outcome);

// The approval of the step's candidate, run to its end on the calling
// worker: a personal device's first finds the identity folder (a fresh
// profile's first look writes the default identity); after it, the lists
// are read again.
PairingAnswer approve_candidate(const PairingStep& step,
                                const std::filesystem::path& identity_root,
                                const std::vector<std::uint64_t>& workspace_ids);

// "Approving {label} with code {code}…"
std::string approving_text(const PairCandidate& candidate);

// "Found {label}. Confirm code {code} on both devices, then approve."
std::string found_text(const PairCandidate& candidate);
// "Approve {label} · {code}"
std::string approve_label(const PairCandidate& candidate);

} // namespace settings::panes
