/*
 * Builds a section's resource node, attaches its "open" action and makes a binding to it. The
 * binding comes from a node built afresh for the call, so it does not depend on a published tree
 * being at hand.
 */
#include "actions/section_open.hpp"

#include "actions/action_specs.hpp"

namespace settings {

std::string section_resource_id(SettingsSection section) {
  std::string id(section_id_prefix);
  id += section.id();
  return id;
}

kavo_actions::Resource section_open_resource(SettingsSection section) {
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  std::string label = "Open ";
  label += section.title();
  auto open =
      unit_action_spec(open_action_id, std::move(label), kavo_actions::mode_no_effect, open_pane_kind, section.id());
  // The node is still returned, only without an "open" for section_open_binding to find.
  if (!open) {
    return node;
  }
  return kavo_actions::Resource::with_action(std::move(node), std::move(*open));
}

std::optional<kavo_actions::ActionBinding<void>> section_open_binding(SettingsSection section) {
  return kavo_actions::ActionBinding<void>::unit_for(section_open_resource(section), open_action_id);
}

} // namespace settings
