#pragma once
// The plain node of a section (its id, resource type and title, nothing
// else), and the limits on what live state may add to a section node.

#include "section_list/settings_section.hpp"

#include <kavo_actions/resource.hpp>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace settings {

// Every tree query rebuilds everything, so a list of live things (printers,
// devices, users, accounts, input sources, applications …) publishes at most
// this many nodes, and a choice among live things this many options.
inline constexpr std::size_t max_live_nodes = 256;
inline constexpr std::size_t max_live_options = 128;

// The first `limit` entries of a live list, all of them when it is shorter.
template <class List> auto first_entries(const List& entries, std::size_t limit = max_live_nodes) {
  std::span all(entries);
  return all.first(std::min(all.size(), limit));
}

// "settings.section" for every section except Apps & Files, External Accounts
// and Agent Models, which have a type of their own.
std::string_view section_node_type(SettingsSection section);

// The section's node without actions or children.
kavo_actions::Resource section_node(SettingsSection section);

} // namespace settings
