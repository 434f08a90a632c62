/*
 * Makes one section's node in two steps: built_section picks the builder for the section, then
 * section_resource puts the open action in front of whatever actions the builder gave. Builders
 * receive only the parts of SectionSources they need, and several take nothing from it. The
 * sources are references, so whoever calls must keep them alive for the whole call.
 */
#include "resource_tree/section_resource.hpp"

#include "actions/section_open.hpp"
#include "section_nodes/accessibility_resource.hpp"
#include "section_nodes/agent_models_resource.hpp"
#include "section_nodes/appearance_resource.hpp"
#include "section_nodes/bluetooth_resource.hpp"
#include "section_nodes/default_apps_resource.hpp"
#include "section_nodes/device_mesh_resource.hpp"
#include "section_nodes/displays_resource.hpp"
#include "section_nodes/external_accounts_resource.hpp"
#include "section_nodes/mouse_keyboard_resource.hpp"
#include "section_nodes/network_resource.hpp"
#include "section_nodes/notifications_resource.hpp"
#include "section_nodes/power_resource.hpp"
#include "section_nodes/printers_resource.hpp"
#include "section_nodes/region_resource.hpp"
#include "section_nodes/section_nodes.hpp"
#include "section_nodes/shortcuts_resource.hpp"
#include "section_nodes/sound_resource.hpp"
#include "section_nodes/storage_resource.hpp"
#include "section_nodes/time_date_resource.hpp"
#include "section_nodes/updates_resource.hpp"
#include "section_nodes/users_resource.hpp"

#include <utility>

namespace settings {
namespace {

// The dispatch to the section builders: each case hands its builder the
// sources it reads. A section whose builder has not joined yet publishes its
// plain node; Device Privacy & Security and About never have more than "open".
kavo_actions::Resource built_section(SettingsSection section, [[maybe_unused]] const SectionSources& sources) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point at a
  // section added without a case here.
  switch (section) {
  case SettingsSection::network:
    return network_section();

  case SettingsSection::bluetooth:
    return bluetooth_section();

  case SettingsSection::devices_sync:
    return device_mesh_section_resource();

  case SettingsSection::sound:
    return sound_section();

  case SettingsSection::displays:
    return displays_section();

  case SettingsSection::mouse_keyboard:
    // layouts() is called in this case alone, so building any other section does not ask the
    // catalog for anything.
    return mouse_keyboard_section(sources.document, sources.prefs, sources.keyboard_layouts.layouts());

  case SettingsSection::keyboard_shortcuts:
    return keyboard_shortcuts_section(sources.document);

  case SettingsSection::printers:
    return printers_section();

  case SettingsSection::appearance:
    return appearance_section(sources.document, sources.prefs.appearance);

  case SettingsSection::accessibility:
    return accessibility_section(sources.document, sources.prefs);

  case SettingsSection::notifications:
    return notifications_section(sources.document, sources.prefs.notifications);

  case SettingsSection::default_apps:
    return default_apps_section(sources.document);

  case SettingsSection::storage:
    return storage_section();

  case SettingsSection::power:
    return power_section();

  case SettingsSection::time_date:
    return time_date_section();

  case SettingsSection::users:
    return users_section();

  case SettingsSection::region_formats:
    return region_formats_section(sources.document);

  case SettingsSection::external_accounts:
    return external_accounts_section(sources.accounts);

  case SettingsSection::agent_models:
    return agent_models_section();

  case SettingsSection::updates:
    return updates_section();

  case SettingsSection::permissions:
  case SettingsSection::about:
    return section_node(section);
  }
  // Reached only by a value that matches no case; it still yields a node, so the function returns
  // on every path.
  return section_node(section);
}

} // namespace

kavo_actions::Resource section_resource(SettingsSection section, const SectionSources& sources) {
  kavo_actions::Resource node = built_section(section, sources);
  kavo_actions::Resource open = section_open_resource(section);
  // front() on an empty list is undefined behaviour, so this check must come before the move.
  if (!open.actions.empty()) {
    // Inserting at begin() shifts the builder's actions back by one: [a, b] becomes [open, a, b].
    // Nothing looks for duplicates, so a builder that added its own open action would leave the
    // node with two. Only this action is taken over; the rest of the open node is dropped.
    node.actions.insert(node.actions.begin(), std::move(open.actions.front()));
  }
  return node;
}

} // namespace settings
