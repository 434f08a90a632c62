// The configuration apply and its outcome. A request that changed the
// configuration ends with the apply that carries it, so the caller learns
// whether the change was saved, not only that it was started.

#include "panes/device_mesh/device_mesh_apply.hpp"

#include "identity/identity_root.hpp"
#include "mesh_workspaces/workspace_entries.hpp"
#include "model/device_mesh/mesh_choices.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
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
constexpr std::string_view saving_text = "Saving changes…";
constexpr std::string_view saved_text = "Saved";
constexpr std::string_view not_saved_prefix = "Not saved: ";
constexpr std::string_view start_failed_prefix = "could not start system setup: ";
constexpr std::string_view apply_thread_name = "kavo-mesh-apply";

std::string_view sent_replication(const kavo_relay::ReplicationMode& mode) {
  // A folder selection is sent as what it is for the rest: on demand.
  if (std::holds_alternative<kavo_relay::replication::Selected>(mode)) {
    return kavo_relay::replication_name(kavo_relay::replication::OnDemand{});
  }
  return kavo_relay::replication_name(mode);
}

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
    const auto line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (!is_log_record(trim_white_space(line))) {
      said += line;
    }
  }
  const auto trimmed = trim_white_space(said);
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
  if (!text_forms::is_valid_utf8(root)) {
    return std::unexpected(std::string(identity_root_not_utf8_message));
  }
  return MeshCommand{std::string(apply_program),
                     {std::string(home_peer_control_tool), std::string(apply_verb)},
                     apply_request_text(config, root),
                     apply_time_limit};
}

std::optional<std::string> apply_failure_line(const MeshCommandOutcome& outcome) {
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
  auto command = apply_command_for(loaded ? *loaded : kavo_relay::RelayConfig::default_config());
  if (!command) {
    return command.error();
  }
  return apply_failure_line(run_mesh_command(*command));
}

std::optional<std::string> DeviceMeshPane::apply_device_config() {
  auto command = apply_command_for(relay_config);
  if (!command) {
    status_line = command.error();
    return status_line;
  }
  auto started = RunningCommand::start(workers, apply_thread_name, std::move(*command));
  if (!started) {
    status_line = std::string(not_saved_prefix) + std::string(start_failed_prefix) + started.error().display();
    return status_line;
  }
  apply_command = std::move(*started);
  status_line = std::string(saving_text);
  return std::nullopt;
}

void DeviceMeshPane::poll_apply() {
  if (!apply_command) {
    return;
  }
  auto outcome = apply_command->take_outcome();
  if (!outcome) {
    return;
  }
  apply_command.reset();
  request_rebuild();
  if (auto failed = apply_failure_line(*outcome)) {
    fail_apply(std::move(*failed));
  } else if (std::exchange(apply_again, false)) {
    finish_all(carried, std::nullopt);
    carried = std::exchange(waiting, {});
    if (auto failed = apply_device_config()) {
      finish_all(carried, failed);
    }
  } else {
    status_line = std::string(saved_text);
    finish_all(carried, std::nullopt);
  }
}

// A failed apply also drops the one that was to follow it.
void DeviceMeshPane::fail_apply(std::string line) {
  apply_again = false;
  status_line = line;
  finish_all(carried, line);
  finish_all(waiting, line);
}

void DeviceMeshPane::finish_all(PendingOperations& operations, const std::optional<std::string>& error) {
  for (const auto& operation : std::exchange(operations, {})) {
    finish_operation(operation, error);
  }
}

} // namespace settings::panes
