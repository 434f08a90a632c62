#pragma once
// The Time & Date node of the resource tree: automatic time, the 24-hour
// clock and the time zone, which the runner applies itself; and the lookups
// through which the Time & Date pane binds its switches and zone choice.

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The section node without "open". The time zone is free text: no zone list
// is read.
kavo_actions::Resource time_date_section();

// The boolean binding ({"value": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<bool>> time_date_toggle_binding(std::string_view action_id);

// The choice binding ({"choice": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<std::string>> time_date_choice_binding(std::string_view action_id);

} // namespace settings
