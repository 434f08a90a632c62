/*
 * Turns the role, replication, workspace and service values of a request into edits of a relay
 * configuration in memory. Each function that can refuse checks its text or id before its first
 * write, so a refusal leaves the configuration as it was. Nothing is stored here: the pane calls
 * these functions first and hands the apply to the window afterwards.
 */
#include "panes/device_mesh/device_mesh_requests.hpp"

#include "model/device_mesh/mesh_choices.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace settings::panes {
namespace {

using kavo_relay::DeviceRole;
using kavo_relay::RelayConfig;

constexpr std::array<std::pair<std::string_view, bool RelayConfig::*>, 4> relay_services = {{
    {"inbound_relay", &RelayConfig::inbound_relay},
    {"remote_control_relay", &RelayConfig::remote_control_relay},
    {"app_serving", &RelayConfig::app_serving},
    {"compute", &RelayConfig::compute},
}};

bool has_binding(const RelayConfig& config, std::uint64_t id) {
  return std::any_of(config.workspaces.begin(), config.workspaces.end(), [id](const auto& binding) {
    return binding.workspace_id == id;
  });
}

} // namespace

std::optional<std::string>
set_device_role(RelayConfig& config, const std::vector<WorkspaceEntry>& workspaces, std::string_view role) {
  auto wanted = role_named(role);
  if (!wanted) {
    return std::string(unsupported_role_message);
  }
  // Choosing the current role again stops here, so a relay or binding flag changed since the role
  // was set keeps its value.
  if (*wanted == config.role) {
    return std::nullopt;
  }
  const bool serving = *wanted != DeviceRole::interactive;
  config.role = *wanted;
  config.serving = serving;
  config.inbound_relay = serving;
  for (auto& binding : config.workspaces) {
    binding.serving = serving;
  }
  if (*wanted != DeviceRole::always_on) {
    config.full_content_replication = false;
    return std::nullopt;
  }
  // Only an empty list is filled. With five known workspaces and one binding, that one stays the
  // sole binding and just gets the full policy below.
  if (config.workspaces.empty()) {
    for (const auto& entry : workspaces) {
      config.workspaces.push_back({kavo_relay::replication::Full{}, {}, entry.second, true});
    }
  }
  config.full_content_replication = true;
  for (auto& binding : config.workspaces) {
    binding.replication = kavo_relay::replication::Full{};
  }
  return std::nullopt;
}

std::optional<std::string> set_replication_policy(RelayConfig& config, std::string_view replication) {
  auto mode = replication_named(replication);
  if (!mode) {
    return std::string(unsupported_replication_message);
  }
  for (auto& binding : config.workspaces) {
    binding.replication = *mode;
  }
  config.full_content_replication = std::holds_alternative<kavo_relay::replication::Full>(*mode);
  return std::nullopt;
}

std::optional<std::string> set_workspace_available(RelayConfig& config,
                                                   const std::vector<WorkspaceEntry>& workspaces,
                                                   std::uint64_t id,
                                                   bool enabled) {
  const bool known = std::any_of(
      workspaces.begin(), workspaces.end(), [id](const WorkspaceEntry& entry) { return entry.second == id; });
  if (!known) {
    return std::string(workspace_gone_message);
  }
  if (!enabled) {
    config.remove_workspace(id);
  } else if (!has_binding(config, id)) {
    // The check above keeps one binding per id when the same workspace is enabled twice.
    config.workspaces.push_back({kavo_relay::replication::OnDemand{}, {}, id, config.role != DeviceRole::interactive});
  }
  return std::nullopt;
}

// The pointer leads into the caller's configuration, so it is good only while that object lives;
// null must be tested before writing through it.
bool* relay_service_flag(RelayConfig& config, std::string_view service) {
  for (const auto& [name, member] : relay_services) {
    if (name == service) {
      return &(config.*member);
    }
  }
  return nullptr;
}

} // namespace settings::panes
