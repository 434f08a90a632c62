#pragma once
// A search catalog: the documents a program offers to the desktop's search
// under one provider name. Copies share the same documents, so the program
// can fill the catalog it published while the desktop queries a copy.
//
// A query matches a document when every word of it (split at white space,
// ASCII letters compared without case) occurs in the document's title,
// subtitle or search text. Results come best first: the title equal to the
// query, then titles starting with its first word, then titles holding every
// word, then the rest; ties keep the order the documents were added in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo_ui {

struct SearchDocument {
  std::string id;
  std::string title;
  std::string provider;
  std::string subtitle;
  std::uint8_t icon = 0;
  friend bool operator==(const SearchDocument&, const SearchDocument&) = default;
};

// Where a page of a query ended. It carries on only while the catalog is
// unchanged (the generation moves with every addition).
struct SearchCursor {
  std::uint64_t generation = 0;
  std::size_t offset = 0;
  friend bool operator==(const SearchCursor&, const SearchCursor&) = default;
};

struct SearchPage {
  std::vector<SearchDocument> results;
  // Present while results remain within the query's limit.
  std::optional<SearchCursor> continuation;
  friend bool operator==(const SearchPage&, const SearchPage&) = default;
};

struct SearchCatalogStats {
  std::size_t documents = 0;
  std::uint64_t generation = 0;
  friend bool operator==(const SearchCatalogStats&, const SearchCatalogStats&) = default;
};

class SearchCatalog {
public:
  explicit SearchCatalog(std::string name) : catalog_name(std::move(name)) {}

  const std::string& name() const { return catalog_name; }

  // The search text takes part in matching only; it is not shown.
  void add(SearchDocument document, std::string search_text = {});
  std::vector<SearchDocument> documents() const;
  std::size_t size() const;

  // One page of the query's results: at most `count` of them, starting where
  // the cursor ended (at the first without one), never past the first
  // `limit` results of the query. A cursor of an earlier generation gives
  // an empty page.
  SearchPage
  query_page(std::string_view query, std::optional<SearchCursor> cursor, std::size_t limit, std::size_t count) const;

  SearchCatalogStats stats() const;
  // Whether the cursor was made since the last change of the catalog.
  bool cursor_is_current(const SearchCursor& cursor) const;

private:
  struct Entry {
    SearchDocument document;
    // Title, subtitle and search text, ASCII letters lower-cased.
    std::string haystack;
    std::string folded_title;
  };
  struct Inner {
    mutable std::mutex lock;
    std::vector<Entry> entries;
    std::uint64_t generation = 0;
  };

  std::string catalog_name;
  std::shared_ptr<Inner> inner = std::make_shared<Inner>();
};

} // namespace kavo_ui
