// The configuration apply and its outcome. A request that changed the
// configuration ends with the apply that carries it, so the caller learns
// whether the change was saved, not only that it was started; the window
// holds that apply, so the page may go meanwhile.

#include "panes/device_mesh/device_mesh_apply.hpp"

#include "identity/identity_root.hpp"
#include "mesh_workspaces/workspace_entries.hpp"
#include "model/device_mesh/mesh_choices.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "section_list/settings_section.hpp"
#include "text/unicode_text.hpp"

#include <text_forms/utf8.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

namespace settings::panes {
namespace {

constexpr std::size_t command_message_limit = 512;
constexpr std::string_view apply_verb = "apply";
constexpr std::string_view saving_latest_text = "Saving latest changes…";
constexpr std::string_view not_saved_prefix = "Not saved: ";
constexpr std::string_view start_failed_prefix = "could not start system setup: ";
constexpr std::string_view apply_thread_name = "kavo-mesh-apply";

std::string_view sent_replication(const kavo_relay::ReplicationMode& mode) {
  // A folder selection is sent as what it is for the rest: on demand.
  if (std::holds_alternative<kavo_relay::replication::Selected>(mode)) {
    // The kind of mode is all that is sent; the selected folders themselves are not part of the
    // request.
    return kavo_relay::replication_name(kavo_relay::replication::OnDemand{});
  }
  return kavo_relay::replication_name(mode);
}

// The trailing space is part of the match, so a message starting with "ERRORS" or "INFORMATION" is
// kept as the tool's own words.
constexpr std::array<std::string_view, 5> log_levels = {"TRACE ", "DEBUG ", "INFO ", "WARN ", "ERROR "};

bool is_log_record(std::string_view line) {
  return std::ranges::any_of(log_levels, [&](std::string_view level) { return line.starts_with(level); });
}

} // namespace

std::string apply_request_text(const kavo_relay::RelayConfig& config, std::string_view identity_root) {
  auto ids = nlohmann::ordered_json::array();
  for (const auto& binding : config.workspaces) {
    ids.push_back(binding.workspace_id);
  }
  const nlohmann::ordered_json request = {
      {"identity_root", identity_root},
      {"role", kavo_relay::role_name(config.role)},
      {"workspace_ids", std::move(ids)},
      {"replication", sent_replication(current_replication(config))},
      {"inbound_relay", config.inbound_relay},
      {"remote_control_relay", config.remote_control_relay},
      {"app_serving", config.app_serving},
      {"compute", config.compute},
  };
  return request.dump();
}

std::string command_message(std::string_view bytes, std::string_view fallback) {
  const auto text = decode_utf8_lossy(bytes);
  // A tool's log records (its warnings, with the machine's paths) are not
  // what it says of its own failure.
  std::string said;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    // The line keeps its newline, so each pass consumes at least one character and the loop ends,
    // and the kept lines stay separate. From "WARN  slow disk\nno space left\n" only "no space
    // left" remains after trimming.
    const auto line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (!is_log_record(trim_white_space(line))) {
      said += line;
    }
  }
  const auto trimmed = trim_white_space(said);
  // Also the case when the output held nothing but log records.
  if (trimmed.empty()) {
    return std::string(fallback);
  }
  return without_control_characters(first_characters(trimmed, command_message_limit),
                                    std::numeric_limits<std::size_t>::max());
}

std::expected<MeshCommand, std::string> apply_command_for(const kavo_relay::RelayConfig& config) {
  const auto found_root = identity_root();
  if (!found_root) {
    return std::unexpected(std::string(not_saved_prefix) + found_root.error());
  }
  const auto root = found_root->string();
  // Checked before the request is built, because nlohmann's dump() throws by default on a string
  // that is not valid UTF-8.
  if (!text_forms::is_valid_utf8(root)) {
    return std::unexpected(std::string(identity_root_not_utf8_message));
  }
  return MeshCommand{std::string(apply_program),
                     {std::string(home_peer_control_tool), std::string(apply_verb)},
                     apply_request_text(config, root),
                     apply_time_limit};
}

std::optional<std::string> apply_failure_line(const MeshCommandOutcome& outcome) {
  // Two kinds of failure end here: a command that gave no result, whose own error is shown, with
  // the setup prefix if it never started; and, below, one that ran and reported failure, whose
  // stderr is shown. No line means success.
  if (!outcome) {
    const auto& error = outcome.error();
    return std::string(not_saved_prefix) + (never_started(error) ? std::string(start_failed_prefix) : "") +
           error.display();
  }
  if (!outcome->success()) {
    return std::string(not_saved_prefix) + command_message(outcome->stderr_bytes, approval_refused_message);
  }
  return std::nullopt;
}

std::optional<std::string> apply_stored_configuration() {
  auto loaded = kavo_relay::RelayConfig::load(relay_config_file);
  if (!loaded && loaded.error().kind != kavo_relay::ConfigError::Kind::not_found) {
    return std::nullopt;
  }
  // A configuration file that does not exist yet is no failure: the default configuration is
  // applied in its place.
  auto command = apply_command_for(loaded ? *loaded : kavo_relay::RelayConfig::default_config());
  if (!command) {
    return command.error();
  }
  return apply_failure_line(run_mesh_command(*command));
}

// Holds one change's place in the queue. If the function that owns it is dropped without running,
// or leaves by an exception, the destructor ends the turn; otherwise the changes behind it would
// wait forever.
struct MeshApplies::Turn {
  std::shared_ptr<Shared> shared;
  std::uint64_t change = 0;
  bool over = false;

  ~Turn() {
    if (!over) {
      shared->end_turn(change);
    }
  }
};

void MeshApplies::Shared::end_turn(std::uint64_t change) {
  {
    std::lock_guard guard(lock);
    // Turns can end out of order, but next only moves over an unbroken run. With next at 1, change
    // 2 ending first is just remembered; when 1 ends, next steps past 1 and 2 to 3.
    ended_early.insert(change);
    while (ended_early.erase(next) > 0) {
      ++next;
    }
  }
  // All waiters are woken because each waits for its own number, and waking one alone could pick
  // the wrong one.
  turns.notify_all();
}

std::function<AppliedLine()> MeshApplies::carrying(MeshCommand command) {
  // Shared because std::function needs a copyable callable; the turn ends with the last copy, not
  // with the first.
  auto turn = std::make_shared<Turn>();
  std::optional<MeshCommand> own;
  {
    std::lock_guard guard(shared->lock);
    turn->shared = shared;
    // The number is given when the change is made, not when its worker starts, so the applies keep
    // the order of the changes.
    turn->change = ++shared->queued;
    // With nothing ahead of it, the change runs exactly its own command. One that has to wait
    // keeps none and takes the newest command when its turn comes.
    if (shared->next == turn->change) {
      own = command;
    }
    shared->latest = std::move(command);
  }
  return [turn, own = std::move(own)] {
    auto line = carry(*turn->shared, turn->change, own);
    // Set before the turn is ended by hand, so the destructor does not end it again.
    turn->over = true;
    turn->shared->end_turn(turn->change);
    return line;
  };
}

AppliedLine MeshApplies::carry(Shared& shared, std::uint64_t change, const std::optional<MeshCommand>& own) {
  std::unique_lock guard(shared.lock);
  shared.turns.wait(guard, [&] { return shared.next == change; });
  // With changes 2 and 3 waiting behind 1, change 2 runs the command of 3 and sets answered to 3.
  // Change 3 then returns the same line without running anything.
  if (change <= shared.answered) {
    // The apply that ran while it waited carried it.
    return shared.last;
  }
  const MeshCommand command = own ? *own : *shared.latest;
  // Read under the same lock as the command, so the number matches what that command holds. A
  // change queued during the run is not counted as carried by it.
  const std::uint64_t carried = own ? change : shared.queued;
  // Released for the run, so further changes can be queued meanwhile without blocking their
  // caller. The running lock below is let go before this one is taken again, so the two are not
  // held together here.
  guard.unlock();
  AppliedLine line;
  {
    std::lock_guard running(shared.running);
    line = apply_failure_line(run_mesh_command(command));
  }
  guard.lock();
  // A failure also ends the changes that came while it ran: none is applied
  // on top of a configuration that was not saved.
  shared.answered = line ? shared.queued : carried;
  shared.last = line;
  return line;
}

AppliedLine MeshApplies::alone(const std::function<AppliedLine()>& apply) {
  // Takes no number in the queue; it only keeps the given apply from overlapping one that carry()
  // is running, and blocks the calling thread until it has finished.
  std::lock_guard running(shared->running);
  return apply();
}

namespace {

HeldOutcome applied_outcome(const StepEnd<AppliedLine>& end) {
  // Three ends are told apart: the step gave no result at all, it gave a failure line, or it gave
  // an empty line, which is success.
  if (!end) {
    return std::unexpected(std::string(not_saved_prefix) + std::string(command_lost_text));
  }
  if (*end) {
    return std::unexpected(**end);
  }
  return std::string(device_mesh_saved_message);
}

} // namespace

void DeviceMeshPane::hold_relay_change(std::string_view text) {
  auto command = apply_command_for(relay_config);
  if (command) {
    // Looked up before anything is queued, so a program that cannot be found is reported at once
    // and takes no turn.
    if (auto found = find_program(*command); !found) {
      command =
          std::unexpected(std::string(not_saved_prefix) + std::string(start_failed_prefix) + found.error().display());
    }
  }
  if (!command) {
    status_line = command.error();
    finish_operation(text, std::unexpected(command.error()));
    // Must be set before the call below, which does nothing without it.
    apply_failed = true;
    show_stored_configuration();
    return;
  }
  // Chosen before this change joins the list, so the "latest changes" text appears only when an
  // earlier apply is still held.
  status_line = std::string(held_applies.empty() ? apply_saving_text : saving_latest_text);
  auto fault = [](const WorkerFault& fault) {
    return AppliedLine(std::string(not_saved_prefix) + (fault.not_started ? std::string(start_failed_prefix) : "") +
                       fault.text);
  };
  held_applies.push_back(
      operations->hold(answering(text),
                       HeldPlan<RelayChange, AppliedLine>{
                           std::string(SettingsSection(SettingsSection::devices_sync).id()),
                           RelayChange{applies, relay_config, apply_card},
                           {},
                           step_on_worker<AppliedLine>(
                               workers, std::string(apply_thread_name), applies->carrying(std::move(*command)), fault),
                           [](const RelayChange&, const StepEnd<AppliedLine>& end) { return applied_outcome(end); }}));
}

void DeviceMeshPane::take_held_applies() {
  std::optional<HeldOutcome> shown;
  std::erase_if(held_applies, [&](const auto& change) {
    if (!change.ended()) {
      return false;
    }
    // A failure stays shown over the success of a later apply.
    if (!shown || *shown || !change.outcome()) {
      // A success followed by a failure shows the failure; a failure followed by a success keeps
      // the failure; of two failures the later is shown.
      shown = change.outcome();
      apply_card = change.change().card;
    }
    // Gathers over several calls, since the stored configuration is read back only after the last
    // held apply has ended.
    apply_failed = apply_failed || !change.outcome();
    return true;
  });
  if (!shown) {
    return;
  }
  request_rebuild();
  if (!*shown) {
    status_line = shown->error();
  } else {
    // The ended changes are already erased here, so a list that is not empty means others are
    // still running.
    status_line = std::string(held_applies.empty() ? apply_saved_text : apply_saving_text);
  }
  show_stored_configuration();
}

void DeviceMeshPane::show_stored_configuration() {
  // The order of the tests matters: while an apply is held the flag is left set, and it is cleared
  // only when the configuration is really read again. Reading earlier would replace values that a
  // waiting change has yet to save.
  if (!held_applies.empty() || !std::exchange(apply_failed, false)) {
    return;
  }
  const auto role = relay_config.role;
  (void)read_configuration();
  // Reading back may undo a role change that failed to apply. The deadline then moves to the time
  // of the last sync, so the refresh does not wait out its usual interval under the wrong role.
  if (relay_config.role != role) {
    refresh_deadline = last_sync;
  }
}

} // namespace settings::panes
