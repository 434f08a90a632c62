#pragma once
// The Network node of the resource tree: the Wi-Fi switch and the
// parameterless actions that refresh, diagnose and switch wired networking,
// airplane mode, the hotspot and mobile broadband; and the lookup through
// which the Network pane binds its Wi-Fi switch.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string_view>

namespace settings {

// The section node without "open"; the same on every device.
kavo_actions::Resource network_section();

// The boolean binding ({"value": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<bool>> network_toggle_binding(std::string_view action_id);

} // namespace settings
