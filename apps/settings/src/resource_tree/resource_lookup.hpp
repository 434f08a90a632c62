#pragma once
// Finding a section, a node or an action in a built tree. Ids compare
// exactly: byte for byte, case included.

#include "section_list/settings_section.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <span>
#include <string_view>

namespace settings {

// The first section of the list whose node id is the id.
std::optional<SettingsSection> find_section_by_resource_id(std::span<const SettingsSection> sections,
                                                           std::string_view id);

// The first node with the id in pre-order (the node itself, then each child
// with all of its own children before the next); the rest is released.
std::optional<kavo_actions::Resource> take_resource_by_id(kavo_actions::Resource node, std::string_view id);

// The switch binding ({"value": bool}) of the first action with the id on the
// node's own action list; children are not searched.
std::optional<kavo_actions::ActionBinding<bool>> toggle_binding(const kavo_actions::Resource& node,
                                                                std::string_view action_id);

} // namespace settings
