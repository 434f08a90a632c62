#pragma once
// The provider "Personal Settings": the desktop's search reaches the section
// catalog through it. It holds a copy of the catalog and nothing of
// SettingsApp, so the desktop may keep it as long as it likes.

#include <kavo_ui/search_provider.hpp>

#include <cstddef>

namespace settings {

// No query asks the catalog for more results than this.
inline constexpr std::size_t max_search_results = 256;

class SettingsSearchProvider final : public kavo_ui::SearchProvider {
public:
  explicit SettingsSearchProvider(kavo_ui::SearchCatalog catalog) : catalog(std::move(catalog)) {}

  std::optional<std::uint64_t> provider_reserved() const override { return std::nullopt; }
  std::string provider_name() const override;
  // The number of documents.
  std::optional<std::uint64_t> provider_stats() const override;
  bool provider_cursor_is_current(const kavo_ui::SearchCursor& cursor) const override;
  std::vector<kavo_ui::SearchDocument> provider_query(std::string_view query) const override;
  // The first page of at most `count` results, `count` capped at 256; the
  // query goes to the catalog as given.
  std::vector<kavo_ui::SearchDocument> provider_query_limited(std::string_view query, std::size_t count) const override;
  kavo_ui::SearchPage provider_query_page(std::string_view query,
                                          std::optional<kavo_ui::SearchCursor> cursor,
                                          std::size_t limit,
                                          std::size_t count) const override;
  // A section's open node for the address of its "open"; none for any
  // other action or node.
  std::optional<kavo_actions::Resource>
  provider_resolve_action(const kavo_actions::ActionAddress& address) const override;

private:
  kavo_ui::SearchCatalog catalog;
};

} // namespace settings
