#include "mesh_workspaces/workspace_entries.hpp"

#include <settings_store/config_root.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace settings {
namespace {

constexpr std::string_view unnamed_workspace = "Workspace";

std::optional<std::uint64_t> entry_id(const nlohmann::json& element) {
  if (auto room = element.find("room"); room != element.end() && room->is_string()) {
    if (auto id = kavo_relay::room_workspace_id(room->get<std::string>())) {
      return *id;
    }
  }
  if (auto id = element.find("id"); id != element.end() && id->is_number_unsigned()) {
    return id->get<std::uint64_t>();
  }
  return std::nullopt;
}

std::vector<WorkspaceEntry> state_file_entries() {
  auto path = workspace_state_path();
  if (!path) {
    return {};
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (text_forms::json_nests_too_deep(text.str())) {
    return {};
  }
  const auto document = nlohmann::json::parse(text.str(), nullptr, false);
  if (!document.is_object()) {
    return {};
  }
  auto list = document.find("workspaces");
  if (list == document.end() || !list->is_array()) {
    return {};
  }
  std::vector<WorkspaceEntry> entries;
  for (const auto& element : *list) {
    if (!element.is_object()) {
      continue;
    }
    auto id = entry_id(element);
    if (!id) {
      continue;
    }
    auto name = element.find("name");
    entries.emplace_back(
        name != element.end() && name->is_string() ? name->get<std::string>() : std::string(unnamed_workspace), *id);
  }
  return entries;
}

} // namespace

std::optional<std::filesystem::path> workspace_state_path() {
  auto root = settings_store::config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / "state.json";
}

std::vector<WorkspaceEntry> load_workspace_entries(const kavo_relay::RelayConfig& config) {
  auto entries = state_file_entries();
  for (const auto& binding : config.workspaces) {
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const WorkspaceEntry& entry) {
      return entry.second == binding.workspace_id;
    });
    if (!listed) {
      entries.emplace_back(std::string(unnamed_workspace) + " " + std::to_string(binding.workspace_id),
                           binding.workspace_id);
    }
  }
  std::stable_sort(entries.begin(), entries.end(), workspace_entry_order);
  return entries;
}

kavo_relay::ReplicationMode current_replication(const kavo_relay::RelayConfig& config) {
  if (config.workspaces.empty()) {
    return kavo_relay::replication::OnDemand{};
  }
  return config.workspaces.front().replication;
}

} // namespace settings
