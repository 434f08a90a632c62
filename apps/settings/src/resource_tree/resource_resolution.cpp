/*
 * Resolves an id in two steps: first the section that could hold it is worked out from the id's
 * text alone, then that section is built and searched. The root id is answered before either step.
 * An id that passes the first step can still come back empty, because a matching prefix does not
 * prove that the child exists.
 */
#include "resource_tree/resource_resolution.hpp"

#include "resource_tree/resource_lookup.hpp"
#include "resource_tree/resource_tree.hpp"
#include "resource_tree/section_resource.hpp"

#include <algorithm>
#include <utility>

namespace settings {

std::optional<SettingsSection> section_holding_resource(std::string_view id) {
  if (auto section = find_section_by_resource_id(SIDEBAR_ORDER, id)) {
    return section;
  }
  // "settings.printer:x" gives printers, while "settings.printer" without the colon matches no
  // row.
  auto row = std::ranges::find_if(resource_prefix_sections,
                                  [id](const ResourcePrefix& entry) { return id.starts_with(entry.prefix); });
  return row == resource_prefix_sections.end() ? std::nullopt : std::optional<SettingsSection>(row->section);
}

std::optional<kavo_actions::Resource> resolve_settings_resource(const kavo_ui::StateDocument& document,
                                                                std::string_view id,
                                                                const std::vector<accounts::Account>& accounts,
                                                                const std::function<SettingsPrefs()>& load_prefs) {
  // This catalog lives until the call returns, so nothing it has read is shared with a later call.
  KeyboardLayoutCatalog keyboard_layouts;
  return resolve_settings_resource(document, id, accounts, keyboard_layouts, load_prefs);
}

std::optional<kavo_actions::Resource> resolve_settings_resource(const kavo_ui::StateDocument& document,
                                                                std::string_view id,
                                                                const std::vector<accounts::Account>& accounts,
                                                                KeyboardLayoutCatalog& keyboard_layouts,
                                                                const std::function<SettingsPrefs()>& load_prefs) {
  if (id == root_resource_id) {
    return add_section_open_resources(root_resource(), SIDEBAR_ORDER);
  }
  auto section = section_holding_resource(id);
  if (!section) {
    return std::nullopt;
  }
  // Loaded only once a section is known, so an unknown id costs no read. The named local outlives
  // the build, which holds it by reference.
  const SettingsPrefs prefs = load_prefs();
  return take_resource_by_id(section_resource(*section, SectionSources{document, prefs, accounts, keyboard_layouts}),
                             id);
}

} // namespace settings
