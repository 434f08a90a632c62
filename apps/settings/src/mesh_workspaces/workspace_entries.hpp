#pragma once
// The workspaces this device knows: those of the desktop's workspace state
// ("state.json" in the program's configuration folder, which the Device
// Privacy & Security page reads too) and those the relay configuration keeps.

#include "pane_lists/list_orders.hpp"

#include <kavo_relay/relay_config.hpp>

#include <filesystem>
#include <optional>
#include <vector>

namespace settings {

// "state.json" in the configuration folder; none without one, so no file
// relative to the working folder is ever read.
std::optional<std::filesystem::path> workspace_state_path();

// The workspaces of the state file and the configuration's bindings not in
// it ("Workspace {id}"), by name, then id. An unreadable or broken file adds
// nothing.
std::vector<WorkspaceEntry> load_workspace_entries(const kavo_relay::RelayConfig& config);

// The mode of the first binding; on demand without bindings.
kavo_relay::ReplicationMode current_replication(const kavo_relay::RelayConfig& config);

} // namespace settings
