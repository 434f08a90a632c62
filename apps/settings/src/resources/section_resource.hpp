#pragma once
// One section's node of the published tree, as its builder makes it, with
// "open" as its first action.

#include "prefs/settings_document.hpp"
#include "sections/settings_section.hpp"

#include <accounts/accounts_store.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <vector>

namespace settings {

// What the section builders read: the state document the tree query was
// given (current values of the preference keys), "settings.json" as loaded
// once for the whole build, and the accounts SettingsApp holds.
struct SectionSources {
  const kavo_ui::StateDocument& document;
  const SettingsPrefs& prefs;
  const std::vector<accounts::Account>& accounts;
};

// The section's node with its actions and children. "open" comes first;
// when it cannot be built the node goes without it.
kavo_actions::Resource section_resource(SettingsSection section, const SectionSources& sources);

} // namespace settings
