#pragma once
// A search provider that a widget tree publishes to the desktop's search: a
// named view on a search catalog that also turns an action address found by
// a search back into the resource that carries the action. The desktop may
// keep a provider for as long as it likes, from any thread.
//
// The order of the operations is the runtime's and never changes.

#include <kavo_actions/action_address.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/search_catalog.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

// The id of a document that stands for an action: this, then the action's
// encoded address.
inline constexpr std::string_view action_document_prefix = "\x01"
                                                           "action\x1f";

class SearchProvider {
public:
  virtual ~SearchProvider() = default;

  // 1: kept for the runtime.
  virtual std::optional<std::uint64_t> provider_reserved() const = 0;
  // 2
  virtual std::string provider_name() const = 0;
  // 3: one figure of the catalog's stats.
  virtual std::optional<std::uint64_t> provider_stats() const = 0;
  // 4
  virtual bool provider_cursor_is_current(const SearchCursor& cursor) const = 0;
  // 5-7: results best first.
  virtual std::vector<SearchDocument> provider_query(std::string_view query) const = 0;
  virtual std::vector<SearchDocument> provider_query_limited(std::string_view query, std::size_t count) const = 0;
  virtual SearchPage provider_query_page(std::string_view query,
                                         std::optional<SearchCursor> cursor,
                                         std::size_t limit,
                                         std::size_t count) const = 0;
  // 8
  virtual std::optional<kavo_actions::Resource>
  provider_resolve_action(const kavo_actions::ActionAddress& address) const = 0;
};

} // namespace kavo_ui
