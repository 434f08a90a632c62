#pragma once
// The Updates node of the resource tree: the automatic-update and metered
// switches, the download schedule, and the parameterless actions that check,
// restart, roll back and handle firmware; and the lookups through which the
// Updates pane binds its controls to them.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The section node without "open".
kavo_actions::Resource updates_section();

// The boolean binding ({"value": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<bool>> updates_toggle_binding(std::string_view action_id);

// The parameterless binding of the node's action with the id.
std::optional<kavo_actions::ActionBinding<void>> updates_action_binding(std::string_view action_id);

// The choice binding ({"choice": …}) of the node's "schedule".
std::optional<kavo_actions::ActionBinding<std::string>> updates_schedule_binding();

} // namespace settings
