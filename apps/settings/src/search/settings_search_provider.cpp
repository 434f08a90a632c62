/*
 * Answers desktop search from its own section catalog and turns a result's action address back
 * into the section it opens. The plain and limited queries ask for a first page under a shared
 * cap, while the paged query hands its cursor and sizes to the catalog as given. Resolving doesn't
 * consult the catalog: it looks the resource up among the sidebar's sections.
 */
#include "search/settings_search_provider.hpp"

#include "actions/section_open.hpp"
#include "resource_tree/resource_lookup.hpp"
#include "search/search_documents.hpp"
#include "section_list/settings_section.hpp"

#include <algorithm>

namespace settings {

std::string SettingsSearchProvider::provider_name() const {
  return std::string(search_catalog_name);
}

std::optional<std::uint64_t> SettingsSearchProvider::provider_stats() const {
  return catalog.stats().documents;
}

bool SettingsSearchProvider::provider_cursor_is_current(const kavo_ui::SearchCursor& cursor) const {
  return catalog.cursor_is_current(cursor);
}

std::vector<kavo_ui::SearchDocument> SettingsSearchProvider::provider_query(std::string_view query) const {
  return provider_query_limited(query, max_search_results);
}

std::vector<kavo_ui::SearchDocument> SettingsSearchProvider::provider_query_limited(std::string_view query,
                                                                                    std::size_t count) const {
  // No cursor means the first page. The page limit stays 256 while the count is the smaller of the
  // request and the cap: 10 asks for 10, 1000 asks for 256.
  return catalog.query_page(query, std::nullopt, max_search_results, std::min(count, max_search_results)).results;
}

kavo_ui::SearchPage SettingsSearchProvider::provider_query_page(std::string_view query,
                                                                std::optional<kavo_ui::SearchCursor> cursor,
                                                                std::size_t limit,
                                                                std::size_t count) const {
  return catalog.query_page(query, cursor, limit, count);
}

std::optional<kavo_actions::Resource>
SettingsSearchProvider::provider_resolve_action(const kavo_actions::ActionAddress& address) const {
  auto section = find_section_by_resource_id(SIDEBAR_ORDER, address.resource);
  // Both parts must match. A known section with another action gives none, as does the open action
  // on an unknown resource.
  if (!section || address.action != open_action_id) {
    return std::nullopt;
  }
  return section_open_resource(*section);
}

} // namespace settings
