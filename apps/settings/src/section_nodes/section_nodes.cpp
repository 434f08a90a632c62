/*
 * Gives a section its bare node and chooses the resource type for it. Callers add their actions
 * and children to the node they get back.
 */
#include "section_nodes/section_nodes.hpp"

#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"

namespace settings {

std::string_view section_node_type(SettingsSection section) {
  switch (section) {
  case SettingsSection::default_apps:
    return "settings.default-apps";
  case SettingsSection::external_accounts:
    return "settings.accounts";
  case SettingsSection::agent_models:
    return "settings.agent-models";
  // A section added later lands here and gets the common type until it has a case.
  default:
    return section_resource_type;
  }
}

kavo_actions::Resource section_node(SettingsSection section) {
  return new_resource_owned_id(section_resource_id(section), section_node_type(section), section.title());
}

} // namespace settings
