#pragma once
// The "Personal Settings" catalog: one document per section, whose id names
// the section's "open" so a search result can be opened directly.

#include "section_list/settings_section.hpp"

#include <kavo_ui/search_catalog.hpp>
#include <kavo_ui/search_provider.hpp>

#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view search_catalog_name = "Personal Settings";
// A document id is this, then the encoded address of the action it opens.
using kavo_ui::action_document_prefix;

// The section's document: its "open" address as id, the title, the provider,
// the description as subtitle and the icon.
kavo_ui::SearchDocument section_search_document(SettingsSection section);
// The title, the description and the keywords, joined by single spaces.
std::string section_search_text(SettingsSection section);

// The catalog holding the documents of the 22 sections in sidebar order.
kavo_ui::SearchCatalog build_search_catalog();

} // namespace settings
