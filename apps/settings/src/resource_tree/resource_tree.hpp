#pragma once
// The published tree "settings.root": one node per section in sidebar order.
// It is built afresh for every query and never kept.

#include "input_sources/keyboard_layout_catalog.hpp"
#include "section_list/settings_section.hpp"

#include <accounts/accounts_store.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <span>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view root_resource_id = "settings.root";
inline constexpr std::string_view root_resource_type = "settings.root";
inline constexpr std::string_view root_resource_title = "Settings";

// The root node without children.
kavo_actions::Resource root_resource();

// A list holding the root with the 22 complete section nodes; reads
// "settings.json" once (its defaults when it is missing or broken) and the
// installed keyboard layouts from the catalog.
std::vector<kavo_actions::Resource> settings_root_resources(const kavo_ui::StateDocument& document,
                                                            const std::vector<accounts::Account>& accounts,
                                                            KeyboardLayoutCatalog& keyboard_layouts);
// The same, reading the system's rules files for this build alone.
std::vector<kavo_actions::Resource> settings_root_resources(const kavo_ui::StateDocument& document,
                                                            const std::vector<accounts::Account>& accounts);

// The node with each section's open node appended as a child, in list order.
kavo_actions::Resource add_section_open_resources(kavo_actions::Resource node,
                                                  std::span<const SettingsSection> sections);

} // namespace settings
