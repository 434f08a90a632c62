/*
 * Merges two sources of workspaces into one sorted list: the state file's entries and the relay
 * configuration's bindings. The file is read first, so its names win and a binding only supplies
 * an id the file lacks. A file that cannot be used contributes no entries, and the bindings are
 * still listed.
 */
#include "mesh_workspaces/workspace_entries.hpp"

#include "faults/unreadable_file.hpp"

#include <settings_store/config_root.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace settings {
namespace {

constexpr std::string_view unnamed_workspace = "Workspace";
constexpr std::string_view log_module = "settings::mesh_workspaces";
constexpr std::string_view not_an_object = "it is not a JSON object";
constexpr std::string_view workspaces_not_a_list = "its \"workspaces\" member is not a list";

void warn_unreadable(const std::filesystem::path& path, std::string_view reason) {
  warn_unreadable_file(log_module, path, reason);
}

// An id derived from the "room" text takes precedence; the "id" member is used when that text is
// absent or yields none. Negative numbers, fractions and quoted numbers do not count as an id.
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
  auto text = stored_file::read(*path);
  if (!text) {
    // A missing file simply means no entries; other read errors are logged.
    if (!text.error().missing) {
      warn_unreadable(*path, text.error().message);
    }
    return {};
  }
  // Nesting is checked before the parser sees the text. With exceptions off, broken JSON gives a
  // discarded value; neither that nor the null used for deep nesting is an object, so both end in
  // the warning below.
  const auto document =
      text_forms::json_nests_too_deep(*text) ? nlohmann::json() : nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object()) {
    warn_unreadable(*path, not_an_object);
    return {};
  }
  auto list = document.find("workspaces");
  if (list == document.end()) {
    return {};
  }
  if (!list->is_array()) {
    warn_unreadable(*path, workspaces_not_a_list);
    return {};
  }
  std::vector<WorkspaceEntry> entries;
  for (const auto& element : *list) {
    // A bad element is skipped alone and the rest of the list still counts.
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
    // The search covers entries added by earlier rounds too: with id 3 in the file and bindings 3,
    // 7 and 7, only one "Workspace 7" is added.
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
  // Calling front() on an empty list is undefined, so this case must be handled first.
  if (config.workspaces.empty()) {
    return kavo_relay::replication::OnDemand{};
  }
  return config.workspaces.front().replication;
}

} // namespace settings
