/*
 * Looks up a section by its node id, cuts one node out of a tree, or picks a switch binding off a
 * node; a miss comes back as an empty optional.
 */
#include "resource_tree/resource_lookup.hpp"

#include "actions/control_bindings.hpp"
#include "actions/section_open.hpp"

#include <algorithm>
#include <utility>

namespace settings {

std::optional<SettingsSection> find_section_by_resource_id(std::span<const SettingsSection> sections,
                                                           std::string_view id) {
  // The prefix test has to run first: substr throws when its start lies past the end of a shorter
  // id.
  auto found = std::ranges::find_if(sections, [id](SettingsSection section) {
    return id.starts_with(section_id_prefix) && id.substr(section_id_prefix.size()) == section.id();
  });
  return found == sections.end() ? std::nullopt : std::optional<SettingsSection>(*found);
}

std::optional<kavo_actions::Resource> take_resource_by_id(kavo_actions::Resource node, std::string_view id) {
  if (node.id == id) {
    return node;
  }
  for (kavo_actions::Resource& child : node.children) {
    // Each child is moved into the recursion, so a subtree without the id is used up; `node` is
    // owned here, so no caller's tree is changed.
    if (auto found = take_resource_by_id(std::move(child), id)) {
      return found;
    }
  }
  return std::nullopt;
}

std::optional<kavo_actions::ActionBinding<bool>> toggle_binding(const kavo_actions::Resource& node,
                                                                std::string_view action_id) {
  auto binding = find_typed_binding(node, action_id, encode_bool_value);
  if (!binding) {
    return std::nullopt;
  }
  return std::move(*binding);
}

} // namespace settings
