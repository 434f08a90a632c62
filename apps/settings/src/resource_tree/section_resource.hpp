#pragma once
// One section's node of the published tree, as its builder makes it, with
// "open" as its first action.

#include "input_sources/keyboard_layout_catalog.hpp"
#include "prefs/settings_document.hpp"
#include "section_list/settings_section.hpp"

#include <accounts/accounts_store.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <vector>

namespace settings {

// What the section builders read: the state document the tree query was
// given (current values of the preference keys), "settings.json" as loaded
// once for the whole build, the accounts SettingsApp holds and the installed
// keyboard layouts, read only by the sections that name them.
struct SectionSources {
  const kavo_ui::StateDocument& document;
  const SettingsPrefs& prefs;
  const std::vector<accounts::Account>& accounts;
  KeyboardLayoutCatalog& keyboard_layouts;
};

// The section's node with its actions and children. "open" comes first;
// when it cannot be built the node goes without it.
kavo_actions::Resource section_resource(SettingsSection section, const SectionSources& sources);

} // namespace settings
