#pragma once
// The Devices & Sync node of the resource tree: this device's role and
// replication, its four relay services, its ten Continuity switches and one
// child per known workspace; and the lookups through which the Devices &
// Sync pane binds its controls to them.

#include "operations/device_mesh_operation.hpp"
#include "pane_lists/list_orders.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/resource.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view device_mesh_workspace_prefix = "settings.device-mesh-workspace:";
inline constexpr std::string_view device_mesh_workspace_type = "settings.device-mesh-workspace";

// Makes the operation of one fixed variant from the chosen text.
using DeviceMeshChoiceConstructor = DeviceMeshOperation (*)(std::string);

// A device-local choice among the options; "role" is destructive.
kavo_actions::ActionSpec device_mesh_choice_spec(std::string_view action_id,
                                                 std::string_view label,
                                                 const std::vector<std::string_view>& options,
                                                 DeviceMeshChoiceConstructor make);
// A device-local switch that yields SetService of the service.
kavo_actions::ActionSpec
local_service_toggle_spec(std::string_view action_id, std::string_view label, std::string_view service);

// The section node without "open", over the workspaces of the state file.
kavo_actions::Resource device_mesh_section_resource();
// The same over the given workspaces, of which the first 256 get a node.
kavo_actions::Resource device_mesh_section_resource(const std::vector<WorkspaceEntry>& workspaces);

// The lookups; none for an action the section does not publish. Neither of
// the first two looks at the action's parameter: the caller picks the one
// that matches. The forms with a section look there instead of building it.
std::optional<kavo_actions::ActionBinding<bool>> device_mesh_toggle_binding(std::string_view action_id);
std::optional<kavo_actions::ActionBinding<std::string>> device_mesh_choice_binding(std::string_view action_id);
std::optional<kavo_actions::ActionBinding<bool>> workspace_available_binding(std::uint64_t id);
std::optional<kavo_actions::ActionBinding<bool>> device_mesh_toggle_binding(const kavo_actions::Resource& section,
                                                                            std::string_view action_id);
std::optional<kavo_actions::ActionBinding<std::string>>
device_mesh_choice_binding(const kavo_actions::Resource& section, std::string_view action_id);
std::optional<kavo_actions::ActionBinding<bool>> workspace_available_binding(const kavo_actions::Resource& section,
                                                                             std::uint64_t id);

} // namespace settings
