#pragma once
// This device's role and replication as the Devices & Sync page shows them
// and its actions offer them.

#include <kavo_relay/relay_config.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace settings {

struct RoleChoice {
  kavo_relay::DeviceRole role;
  std::string_view label;
};

// In the order the page and the action offer them.
inline constexpr std::array<RoleChoice, 3> role_choices = {{
    {kavo_relay::DeviceRole::interactive, "Personal device"},
    {kavo_relay::DeviceRole::hybrid, "Available while active"},
    {kavo_relay::DeviceRole::always_on, "Always-on server"},
}};

struct ReplicationChoice {
  // The ReplicationMode alternative.
  std::size_t mode;
  std::string_view label;
  std::string_view description;
};

inline constexpr std::string_view on_demand_description =
    "File names, metadata, and preview thumbnails stay ready. File contents download when opened.";

// In the order the page and the action offer them.
inline constexpr std::array<ReplicationChoice, 3> replication_choices = {{
    {1, "On demand", on_demand_description},
    {0, "Workspace state", "Open workspaces and app progress sync here without keeping workspace files."},
    {2, "Full workspace copy", "Open workspaces, app progress, and full file copies stay synced on this device."},
}};

inline std::vector<std::string_view> role_options() {
  std::vector<std::string_view> options;
  for (const auto& choice : role_choices) {
    options.push_back(choice.label);
  }
  return options;
}

inline std::vector<std::string_view> replication_options() {
  std::vector<std::string_view> options;
  for (const auto& choice : replication_choices) {
    options.push_back(choice.label);
  }
  return options;
}

inline std::string_view role_label(kavo_relay::DeviceRole role) {
  for (const auto& choice : role_choices) {
    if (choice.role == role) {
      return choice.label;
    }
  }
  return role_choices[0].label;
}

inline std::optional<kavo_relay::DeviceRole> role_named(std::string_view label) {
  for (const auto& choice : role_choices) {
    if (choice.label == label) {
      return choice.role;
    }
  }
  return std::nullopt;
}

// A mode this system never creates (a selection of folders) is shown as on demand.
inline const ReplicationChoice& replication_choice(const kavo_relay::ReplicationMode& mode) {
  for (const auto& choice : replication_choices) {
    if (choice.mode == mode.index()) {
      return choice;
    }
  }
  return replication_choices[0];
}

inline std::optional<kavo_relay::ReplicationMode> replication_named(std::string_view label) {
  if (label == replication_choices[1].label) {
    return kavo_relay::replication::WorkspaceOnly{};
  }
  if (label == replication_choices[0].label) {
    return kavo_relay::replication::OnDemand{};
  }
  if (label == replication_choices[2].label) {
    return kavo_relay::replication::Full{};
  }
  return std::nullopt;
}

} // namespace settings
