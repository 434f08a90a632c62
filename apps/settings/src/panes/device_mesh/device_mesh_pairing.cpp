// Pairing: the candidate a discovery prints, the four command lines, and the
// pane's start of a pairing command and handling of its outcome.

#include "panes/device_mesh/device_mesh_pairing.hpp"

#include "identity/identity_root.hpp"
#include "panes/device_mesh/device_mesh_apply.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/device_mesh/home_peer_card.hpp"
#include "panes/device_mesh/trusted_devices_card.hpp"
#include "workers/writes_in_progress.hpp"
#include "json/record_reader.hpp"

#include <runtime_identity/unix.hpp>

#include <array>

namespace settings::panes {
namespace {

using json::Field;
using json::Presence;
using json::Reader;

constexpr std::string_view device_approval_verb = "approve-device";
constexpr std::string_view enrollment_approval_verb = "approve-enrollment";
constexpr std::string_view discovery_timeout = "15";
constexpr std::string_view discovery_start_failed_prefix = "Could not start nearby discovery: ";
constexpr std::string_view approval_start_failed_prefix = "Could not start pairing: ";
constexpr std::string_view pairing_thread_name = "kavo-mesh-pair";
constexpr std::string_view identity_search_lost = "the search ended without an answer";

std::string approving_text(const PairCandidate& candidate) {
  return "Approving " + candidate.label + " with code " + candidate.verification_code + "…";
}

} // namespace

std::expected<PairCandidate, std::string> read_pair_candidate(std::string_view text) {
  PairCandidate candidate;
  const std::array<Field, 4> fields = {{
      {"device_node_id", Presence::required, json::into(candidate.device_node_id, &Reader::read_string)},
      {"relay_service_node_id", Presence::required, json::into(candidate.relay_service_node_id, &Reader::read_string)},
      {"label", Presence::required, json::into(candidate.label, &Reader::read_string)},
      {"verification_code", Presence::required, json::into(candidate.verification_code, &Reader::read_string)},
  }};
  if (auto read = json::read_record_text(text, fields, "struct PairCandidate"); !read) {
    return std::unexpected(read.error().display());
  }
  return candidate;
}

std::vector<std::string> discovery_arguments(bool personal) {
  return {personal ? "discover-device" : "discover", "--timeout", std::string(discovery_timeout)};
}

std::vector<std::uint64_t> enrollment_workspace_ids(const kavo_relay::RelayConfig& config,
                                                    const std::vector<WorkspaceEntry>& workspaces) {
  std::vector<std::uint64_t> ids;
  if (!config.workspaces.empty()) {
    for (const auto& binding : config.workspaces) {
      ids.push_back(binding.workspace_id);
    }
    return ids;
  }
  for (const auto& entry : workspaces) {
    ids.push_back(entry.second);
  }
  return ids;
}

std::vector<std::string> device_approval_arguments(const PairCandidate& candidate,
                                                   std::string_view identity_root,
                                                   std::string_view identity_dir) {
  return {std::string(home_peer_control_tool),
          std::string(device_approval_verb),
          "--identity-root",
          std::string(identity_root),
          "--identity-dir",
          std::string(identity_dir),
          "--expected-device",
          candidate.device_node_id,
          "--expected-service",
          candidate.relay_service_node_id};
}

std::vector<std::string> enrollment_approval_arguments(const PairCandidate& candidate,
                                                       std::string_view identity_root,
                                                       const std::vector<std::uint64_t>& workspace_ids) {
  std::vector<std::string> args = {std::string(home_peer_control_tool),
                                   std::string(enrollment_approval_verb),
                                   "--identity-root",
                                   std::string(identity_root),
                                   "--expected-device",
                                   candidate.device_node_id,
                                   "--expected-service",
                                   candidate.relay_service_node_id};
  for (auto id : workspace_ids) {
    args.emplace_back("--workspace-id");
    args.push_back(std::to_string(id));
  }
  return args;
}

std::string found_text(const PairCandidate& candidate) {
  return "Found " + candidate.label + ". Confirm code " + candidate.verification_code +
         " on both devices, then approve.";
}

std::string approve_label(const PairCandidate& candidate) {
  return "Approve " + candidate.label + " · " + candidate.verification_code;
}

void DeviceMeshPane::start_pairing(bool personal) {
  if (pairing()) {
    return;
  }
  if (pair_candidate && pairing_personal != personal) {
    pair_candidate.reset();
  }
  request_rebuild();
  if (pair_candidate) {
    start_approval();
  } else {
    start_discovery(personal);
  }
  pairing_line = status_line;
}

// The found device is not approved: its line goes with it, and the button
// starts a discovery again.
void DeviceMeshPane::drop_candidate() {
  if (!pair_candidate) {
    return;
  }
  const std::string found = found_text(*pair_candidate);
  if (status_line == found) {
    status_line.reset();
  }
  if (pairing_line == found) {
    pairing_line.reset();
  }
  pair_candidate.reset();
  request_rebuild();
}

std::vector<std::string> DeviceMeshPane::confirmation_choices() const {
  std::vector<std::string> ids = revocation_choice_ids(trusted);
  if (pair_candidate && !pairing_command) {
    ids.emplace_back(pairing_personal ? personal_button_id : server_button_id);
    ids.emplace_back(cancel_candidate_id);
  }
  for (const auto& node : remove_pending) {
    ids.push_back(home_peer_key(home_peer_field::remove, node));
    ids.push_back(home_peer_key(home_peer_field::cancel_remove, node));
  }
  return ids;
}

// A found device's approval waits no more; a running approval is not
// stopped.
void DeviceMeshPane::close_confirmation() {
  trusted.revoke_pending.clear();
  remove_pending.clear();
  if (!pairing_command) {
    drop_candidate();
  }
  request_rebuild();
}

void DeviceMeshPane::start_discovery(bool personal) {
  pairing_personal = personal;
  auto started = RunningCommand::start(
      workers,
      pairing_thread_name,
      MeshCommand{std::string(enroll_program), discovery_arguments(personal), std::nullopt, discovery_time_limit});
  if (!started) {
    status_line = std::string(discovery_start_failed_prefix) + started.error().display();
    return;
  }
  watch_pairing(std::move(*started), true);
  status_line = std::string(personal ? pairing_text::looking_personal : pairing_text::looking_server);
}

void DeviceMeshPane::start_approval() {
  const auto found_root = identity_root();
  if (!found_root) {
    status_line = std::string(approval_start_failed_prefix) + found_root.error();
    return;
  }
  if (!pairing_personal) {
    run_approval(enrollment_approval_arguments(
        *pair_candidate, found_root->string(), enrollment_workspace_ids(relay_config, workspaces)));
    return;
  }
  // Finding the identity folder of a fresh profile writes the default
  // identity: on a worker, and the approval starts once it is found.
  auto job = [held = hold_writes(runtime_identity::unix::default_identity_files())] {
    return IdentityFolder{runtime_identity::unix::identity_dir_from_env()};
  };
  identity_finding.start(workers, pairing_thread_name, std::move(job), [](WorkerFault fault) {
    return IdentityFolder{std::unexpected(std::move(fault.text)), !fault.not_started};
  });
  status_line = approving_text(*pair_candidate);
}

void DeviceMeshPane::take_identity_folder() {
  auto found = identity_finding.take([] { return IdentityFolder{std::unexpected(std::string(identity_search_lost))}; });
  if (!found) {
    return;
  }
  request_rebuild();
  const auto root = identity_root();
  if (!found->started) {
    status_line = std::string(approval_start_failed_prefix) + found->folder.error();
  } else if (!found->folder) {
    status_line = "Could not find your identity: " + found->folder.error();
  } else if (!root) {
    status_line = std::string(approval_start_failed_prefix) + root.error();
  } else if (pair_candidate) {
    run_approval(device_approval_arguments(*pair_candidate, root->string(), found->folder->string()));
  }
  pairing_line = status_line;
}

void DeviceMeshPane::run_approval(std::vector<std::string> args) {
  const auto& candidate = *pair_candidate;
  auto started = RunningCommand::start(
      workers,
      pairing_thread_name,
      MeshCommand{std::string(apply_program), std::move(args), std::nullopt, approval_time_limit});
  if (!started) {
    status_line = std::string(approval_start_failed_prefix) + started.error().display();
    return;
  }
  watch_pairing(std::move(*started), false);
  status_line = approving_text(candidate);
}

void DeviceMeshPane::watch_pairing(RunningCommand command, bool discovery) {
  pairing_command = std::move(command);
  pairing_discovery = discovery;
}

void DeviceMeshPane::poll_pairing() {
  take_identity_folder();
  if (!pairing_command) {
    return;
  }
  auto outcome = pairing_command->take_outcome();
  if (!outcome) {
    return;
  }
  pairing_command.reset();
  request_rebuild();
  take_pairing_outcome(*outcome);
  pairing_line = status_line;
}

void DeviceMeshPane::take_pairing_outcome(const MeshCommandOutcome& outcome) {
  const bool discovery = pairing_discovery;
  if (outcome) {
    pairing_discovery = false;
  }
  if (!outcome) {
    const auto& error = outcome.error();
    if (never_started(error)) {
      status_line =
          std::string(discovery ? discovery_start_failed_prefix : approval_start_failed_prefix) + error.display();
    } else {
      status_line = "Pairing stopped: " + error.display() + ". Choose the pairing action to retry.";
    }
    return;
  }
  const auto& output = *outcome;
  if (!output.success()) {
    status_line = "Device was not paired: " + command_message(output.stderr_bytes, pairing_text::window_closed) +
                  ". Choose the pairing action to retry.";
    return;
  }
  if (discovery) {
    auto candidate = read_pair_candidate(output.stdout_bytes);
    if (!candidate) {
      status_line = std::string(pairing_text::invalid_identity);
      return;
    }
    status_line = found_text(*candidate);
    pair_candidate = std::move(*candidate);
    return;
  }
  approval_succeeded();
}

void DeviceMeshPane::approval_succeeded() {
  // The new server's card shows at once, not only after the next status
  // check reloads the list.
  if (const auto root = identity_root()) {
    home_peers = load_home_peers(*root);
    paired_server_count = home_peers.size();
  }
  refresh_status(last_sync);
  if (pairing_personal) {
    reload_trusted_devices(trusted);
    status_line = std::string(pairing_text::personal_added);
  } else {
    status_line = std::string(pairing_text::server_paired);
  }
  pair_candidate.reset();
}

} // namespace settings::panes
