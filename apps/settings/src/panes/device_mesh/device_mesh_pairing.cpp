// Pairing: the candidate a discovery prints, the four command lines, and the
// pane's hand-over of each step to the window and what its end shows.

#include "panes/device_mesh/device_mesh_pairing.hpp"

#include "identity/identity_root.hpp"
#include "panes/device_mesh/device_mesh_apply.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/device_mesh/home_peer_card.hpp"
#include "panes/device_mesh/trusted_devices_card.hpp"
#include "section_list/settings_section.hpp"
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
// Both prefixes serve two moments: the lookup on the window's side before a step is held, and a
// run that reports its command as not started, so the person reads the same wording for either.
constexpr std::string_view discovery_start_failed_prefix = "Could not start nearby discovery: ";
constexpr std::string_view approval_start_failed_prefix = "Could not start pairing: ";
constexpr std::string_view pairing_thread_name = "kavo-mesh-pair";
constexpr std::string_view retry_suffix = ". Choose the pairing action to retry.";

// The line goes into the error side of the outcome. approve_candidate tests that side to decide
// whether to read the lists again, and show_pairing_end to decide whether the candidate is done
// with.
HeldOutcome pairing_failed(std::string line) {
  return std::unexpected(std::move(line));
}

} // namespace

std::string approving_text(const PairCandidate& candidate) {
  return "Approving " + candidate.label + " with code " + candidate.verification_code + "…";
}

// All four fields are required, so a partly filled candidate is not returned. pairing_answer
// replaces the reader's error text with its own fixed message.
std::expected<PairCandidate, std::string> read_pair_candidate(std::string_view text) {
  PairCandidate candidate;
  // The order counts: output in array form is read by position, so swapping two entries would put
  // one string into the other's member.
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

// A personal discovery gives "discover-device --timeout 15", one for a home server "discover
// --timeout 15".
std::vector<std::string> discovery_arguments(bool personal) {
  return {personal ? "discover-device" : "discover", "--timeout", std::string(discovery_timeout)};
}

// The two sources are not merged. With bindings for 7 and 3 and known workspaces 3 and 9 the
// result is 7, 3; without bindings it is 3, 9. Both empty gives an empty list, and the approval
// then carries no workspace flag.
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

// The tool's path comes first because pkexec takes the program to run ahead of that program's own
// arguments.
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
  // The flag is repeated for each id: 7 and 3 become "--workspace-id 7 --workspace-id 3".
  for (auto id : workspace_ids) {
    args.emplace_back("--workspace-id");
    args.push_back(std::to_string(id));
  }
  return args;
}

// drop_candidate rebuilds this text to recognise its own line on the cards, so it must depend on
// nothing but the candidate.
std::string found_text(const PairCandidate& candidate) {
  return "Found " + candidate.label + ". Confirm code " + candidate.verification_code +
         " on both devices, then approve.";
}

std::string approve_label(const PairCandidate& candidate) {
  return "Approve " + candidate.label + " · " + candidate.verification_code;
}

// Whether the step has a candidate tells an approval from a discovery. The cases then narrow down:
// no outcome at all, a run that failed, a successful approval, and last a successful discovery
// whose output still has to be read.
PairingAnswer pairing_answer(const PairingStep& step, const MeshCommandOutcome& outcome) {
  const bool discovery = !step.candidate;
  if (!outcome) {
    const auto& error = outcome.error();
    if (never_started(error)) {
      return {pairing_failed(std::string(discovery ? discovery_start_failed_prefix : approval_start_failed_prefix) +
                             error.display())};
    }
    return {pairing_failed("Pairing stopped: " + error.display() + std::string(retry_suffix))};
  }
  // When standard error leaves nothing to show, the fallback fills in: "Device was not paired: the
  // pairing window closed or was cancelled. Choose the pairing action to retry."
  if (!outcome->success()) {
    return {
        pairing_failed("Device was not paired: " + command_message(outcome->stderr_bytes, pairing_text::window_closed) +
                       std::string(retry_suffix))};
  }
  // An approval is judged by its success alone; its standard output is not read.
  if (!discovery) {
    return {std::string(step.personal ? pairing_text::personal_added : pairing_text::server_paired)};
  }
  auto candidate = read_pair_candidate(outcome->stdout_bytes);
  if (!candidate) {
    return {pairing_failed(std::string(pairing_text::invalid_identity))};
  }
  // Braced initialisers are evaluated left to right, so the text is built before the candidate is
  // moved from. Keep the line ahead of the move.
  return {found_text(*candidate), std::move(*candidate)};
}

// The step must have a candidate, which is dereferenced without a check. The call blocks for as
// long as the command runs, up to 600 seconds, so it belongs on a worker.
PairingAnswer approve_candidate(const PairingStep& step,
                                const std::filesystem::path& identity_root,
                                const std::vector<std::uint64_t>& workspace_ids) {
  std::vector<std::string> args;
  if (step.personal) {
    // The folder is found before the command runs, so a failure here ends the step without asking
    // for administrator approval.
    auto folder = runtime_identity::unix::identity_dir_from_env();
    if (!folder) {
      return {pairing_failed("Could not find your identity: " + folder.error())};
    }
    args = device_approval_arguments(*step.candidate, identity_root.string(), folder->string());
  } else {
    args = enrollment_approval_arguments(*step.candidate, identity_root.string(), workspace_ids);
  }
  auto answer = pairing_answer(
      step, run_mesh_command({std::string(apply_program), std::move(args), std::nullopt, approval_time_limit}));
  // After a failure both lists stay unset, which show_pairing_end takes as "keep what the pane
  // has".
  if (answer.line) {
    // The new server's card and the new device's row show at once.
    answer.home_peers = load_home_peers(identity_root);
    if (step.personal) {
      auto devices = load_active_fleet();
      if (devices) {
        answer.devices = std::move(*devices);
      } else {
        // A fleet that cannot be read does not undo the approval: the line still reports success,
        // and the error travels beside it for the trusted devices card.
        answer.devices = std::unexpected(devices.error().display());
      }
    }
  }
  return answer;
}

// One button does both halves: without a candidate a press discovers, with one it approves. A
// press while a step runs is ignored.
void DeviceMeshPane::start_pairing(bool personal) {
  if (pairing()) {
    return;
  }
  // A candidate found as a personal device is not approved as a home server, or the reverse.
  // Pressing the other button drops it and discovers anew.
  if (pair_candidate && pairing_personal != personal) {
    pair_candidate.reset();
  }
  request_rebuild();
  if (pair_candidate) {
    start_approval();
  } else {
    start_discovery(personal);
  }
  // Copied after the start, so the pairing line also shows a start that failed at once, such as a
  // missing program.
  pairing_line = status_line;
}

// The found device is not approved: its line goes with it, and the button
// starts a discovery again.
void DeviceMeshPane::drop_candidate() {
  if (!pair_candidate) {
    return;
  }
  // Taken before the reset, since the text is made from the candidate. A line that has since
  // changed to something else is left alone.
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
  // The candidate stays set while its approval runs, so its presence alone does not mean that a
  // choice is still open.
  if (pair_candidate && !pairing()) {
    // The button that started the discovery is also the one that approves, because start_pairing
    // turns to the approval once a candidate exists.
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
  if (!pairing()) {
    drop_candidate();
  }
  request_rebuild();
}

// The shared end of both starts. The program is looked up first, and when it is missing only the
// status line changes: no step is held, and a candidate stays for another press.
template <class Job> void DeviceMeshPane::hold_pairing(PairingStep step, const MeshCommand& command, Job job) {
  const bool discovery = !step.candidate;
  if (auto found = find_program(command); !found) {
    status_line =
        std::string(discovery ? discovery_start_failed_prefix : approval_start_failed_prefix) + found.error().display();
    return;
  }
  status_line = discovery ? std::string(step.personal ? pairing_text::looking_personal : pairing_text::looking_server)
                          : approving_text(*step.candidate);
  // The fault handler copies the step, and the status line above reads it, before the plan below
  // moves it away.
  auto fault = [step](const WorkerFault& fault) { return pairing_answer(step, worker_fault_outcome(fault)); };
  pairing_step = operations->hold(
      no_operation,
      HeldPlan<PairingStep, PairingAnswer>{
          std::string(SettingsSection(SettingsSection::devices_sync).id()),
          std::move(step),
          {},
          step_on_worker<PairingAnswer>(workers, std::string(pairing_thread_name), std::move(job), std::move(fault)),
          [](const PairingStep& held, const StepEnd<PairingAnswer>& end) {
            // A step that ended without an answer still gets a line, worded for a discovery or an
            // approval by the step that was held.
            return end ? end->line : pairing_answer(held, lost_outcome()).line;
          }});
}

void DeviceMeshPane::start_discovery(bool personal) {
  // Kept for later: start_approval reads it to choose which kind of approval the found device
  // gets.
  pairing_personal = personal;
  MeshCommand command{std::string(enroll_program), discovery_arguments(personal), std::nullopt, discovery_time_limit};
  PairingStep step{personal, std::nullopt};
  // The job owns copies of the step and the command, as it outlives this call and the step is
  // moved from on the next line.
  auto job = [step, command] { return pairing_answer(step, run_mesh_command(command)); };
  hold_pairing(std::move(step), command, std::move(job));
}

// Needs a candidate, which start_pairing checks before calling. Without an identity root the
// candidate stays, so the next press tries the approval again.
void DeviceMeshPane::start_approval() {
  const auto found_root = identity_root();
  if (!found_root) {
    status_line = std::string(approval_start_failed_prefix) + found_root.error();
    return;
  }
  const PairingStep step{pairing_personal, pair_candidate};
  // Taken from the pane's state here and copied into the job, so the worker does not read the
  // pane's members.
  const auto ids = enrollment_workspace_ids(relay_config, workspaces);
  // Only its program is looked up here: the identity folder is found on
  // the worker.
  const MeshCommand command{std::string(apply_program),
                            pairing_personal
                                ? device_approval_arguments(*pair_candidate, found_root->string(), "")
                                : enrollment_approval_arguments(*pair_candidate, found_root->string(), ids),
                            std::nullopt,
                            approval_time_limit};
  // Finding the folder of a fresh profile writes the default identity, so a personal approval's
  // job carries a hold on those files for as long as the job exists. A home server's approval
  // names no files.
  const auto identity_files =
      pairing_personal ? runtime_identity::unix::default_identity_files() : std::vector<std::filesystem::path>();
  // approve_candidate builds its own arguments with the real folder, so the empty one above does
  // not reach the tool.
  auto job = [step, root = *found_root, ids, held = hold_writes(identity_files)] {
    return approve_candidate(step, root, ids);
  };
  hold_pairing(step, command, std::move(job));
}

void DeviceMeshPane::show_pairing_end(const HeldHandle<PairingStep, PairingAnswer>& ended) {
  request_rebuild();
  const auto& outcome = ended.outcome();
  status_line = outcome ? *outcome : outcome.error();
  pairing_line = status_line;
  // Without an answer there is only the line to show; a candidate under approval stays and can be
  // approved again.
  if (!ended.end()) {
    return;
  }
  const PairingAnswer& answer = *ended.end();
  if (answer.found) {
    pair_candidate = answer.found;
  }
  // Only a successful approval goes further. A failed one keeps the candidate, so a retry needs no
  // new discovery.
  if (!ended.change().candidate || !answer.line) {
    return;
  }
  pair_candidate.reset();
  if (answer.home_peers) {
    home_peers = *answer.home_peers;
    paired_server_count = home_peers.size();
  }
  refresh_status(last_sync);
  // Two layers: the outer one is set when the fleet was read again, the inner one tells whether
  // that worked. After a failed read the old devices stay listed beside the error.
  if (answer.devices && *answer.devices) {
    trusted.devices = **answer.devices;
    trusted.devices_error.reset();
  } else if (answer.devices) {
    trusted.devices_error = answer.devices->error();
  }
}

} // namespace settings::panes
