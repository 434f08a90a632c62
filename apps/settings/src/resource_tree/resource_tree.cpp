/*
 * Builds the settings tree in two forms: complete, with every section in SIDEBAR_ORDER made by
 * section_resource, or light, with just an open node for each given section. Both start from a
 * root without children and append in list order, so the order of the list is the order of the
 * children.
 */
#include "resource_tree/resource_tree.hpp"

#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "prefs/settings_document.hpp"
#include "resource_tree/section_resource.hpp"

#include <utility>

namespace settings {

kavo_actions::Resource root_resource() {
  return new_resource(root_resource_id, root_resource_type, root_resource_title);
}

std::vector<kavo_actions::Resource> settings_root_resources(const kavo_ui::StateDocument& document,
                                                            const std::vector<accounts::Account>& accounts,
                                                            KeyboardLayoutCatalog& keyboard_layouts) {
  const SettingsPrefs prefs = SettingsPrefs::load();
  // `sources` keeps references, so `prefs` and the catalog must stay alive until the loop ends;
  // all sections see the same loaded preferences.
  const SectionSources sources{document, prefs, accounts, keyboard_layouts};
  kavo_actions::Resource root = root_resource();
  root.children.reserve(SIDEBAR_ORDER.size());
  for (SettingsSection section : SIDEBAR_ORDER) {
    // with_child takes the node by value and returns it, so the root is moved in and assigned back
    // on each pass.
    root = kavo_actions::Resource::with_child(std::move(root), section_resource(section, sources));
  }
  std::vector<kavo_actions::Resource> roots;
  roots.push_back(std::move(root));
  return roots;
}

std::vector<kavo_actions::Resource> settings_root_resources(const kavo_ui::StateDocument& document,
                                                            const std::vector<accounts::Account>& accounts) {
  KeyboardLayoutCatalog keyboard_layouts;
  return settings_root_resources(document, accounts, keyboard_layouts);
}

kavo_actions::Resource add_section_open_resources(kavo_actions::Resource node,
                                                  std::span<const SettingsSection> sections) {
  for (SettingsSection section : sections) {
    node = kavo_actions::Resource::with_child(std::move(node), section_open_resource(section));
  }
  return node;
}

} // namespace settings
