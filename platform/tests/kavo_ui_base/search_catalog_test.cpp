/*
 * Exercises a catalog that finds documents by words and hands out the matches in pages. Documents
 * go in with extra search text that is matched but is not part of the document, and queries
 * compare the resulting titles in order. A page may carry a cursor for the next one, which holds
 * only while the catalog stays unchanged. Copies of a catalog see the same documents.
 */
#include <kavo_ui/search_catalog.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo_ui {
namespace {

SearchDocument document(std::string title, std::string subtitle = {}) {
  // Braced initialisation runs left to right, so the id is built from the title before the title
  // is moved away. With parentheses that order would not be guaranteed. Equal arguments give equal
  // documents, which the comparison in the sharing test relies on.
  return SearchDocument{"id:" + title, std::move(title), "Provider", std::move(subtitle), 0};
}

std::vector<std::string> titles(const SearchPage& page) {
  std::vector<std::string> out;
  for (const auto& result : page.results) {
    out.push_back(result.title);
  }
  return out;
}

SearchCatalog sample() {
  SearchCatalog catalog("Provider");
  catalog.add(document("Sound", "Speakers and microphones"), "volume output");
  catalog.add(document("Bluetooth devices nearby"), "pairing");
  catalog.add(document("Displays", "Screens"), "brightness night light");
  catalog.add(document("Bluetooth"), "wireless pairing");
  catalog.add(document("Devices & Sync", "Paired devices"), "bluetooth peers");
  return catalog;
}

TEST(SearchCatalog, MatchesEveryWordInTitleSubtitleOrSearchText) {
  const SearchCatalog catalog = sample();
  struct Case {
    std::string query;
    std::vector<std::string> titles;
  };
  // For "bluetooth" the exact title comes first although it was added fourth, then the title that
  // starts with the word, then the match found only in search text. "pairing" matches two search
  // texts alike, so they keep the order they were added in. "volume screens" finds nothing because
  // its words sit in different documents.
  const std::vector<Case> cases = {
      {"bluetooth", {"Bluetooth", "Bluetooth devices nearby", "Devices & Sync"}},
      {"  BLUETOOTH\t", {"Bluetooth", "Bluetooth devices nearby", "Devices & Sync"}},
      {"pairing", {"Bluetooth devices nearby", "Bluetooth"}},
      {"night brightness", {"Displays"}},
      {"screens", {"Displays"}},
      {"volume screens", {}},
      {"", {}},
      {"   ", {}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titles(catalog.query_page(c.query, std::nullopt, 256, 256)), c.titles) << '"' << c.query << '"';
  }
}

TEST(SearchCatalog, PagesStopAtTheLimitAndFollowTheCursor) {
  SearchCatalog catalog("Provider");
  for (int i = 0; i < 10; ++i) {
    catalog.add(document("Item " + std::to_string(i)));
  }
  // The limit of 7 covers the whole paging and 3 is the page size, so the pages hold 3, 3 and 1 of
  // the ten matches.
  auto first = catalog.query_page("item", std::nullopt, 7, 3);
  EXPECT_EQ(titles(first), (std::vector<std::string>{"Item 0", "Item 1", "Item 2"}));
  ASSERT_TRUE(first.continuation);
  EXPECT_TRUE(catalog.cursor_is_current(*first.continuation));

  auto second = catalog.query_page("item", first.continuation, 7, 3);
  EXPECT_EQ(titles(second), (std::vector<std::string>{"Item 3", "Item 4", "Item 5"}));
  auto last = catalog.query_page("item", second.continuation, 7, 3);
  EXPECT_EQ(titles(last), (std::vector<std::string>{"Item 6"})) << "never past the limit";
  EXPECT_FALSE(last.continuation);

  // A page size of zero must give no cursor either, or a caller following cursors would never
  // finish.
  EXPECT_TRUE(catalog.query_page("item", std::nullopt, 256, 0).results.empty());
  EXPECT_FALSE(catalog.query_page("item", std::nullopt, 256, 0).continuation);

  catalog.add(document("Item 10"));
  EXPECT_FALSE(catalog.cursor_is_current(*second.continuation));
  EXPECT_EQ(catalog.query_page("item", second.continuation, 7, 3), SearchPage{})
      << "a cursor of a changed catalog ends the paging";
}

TEST(SearchCatalog, CopiesShareTheDocuments) {
  SearchCatalog catalog("Provider");
  const SearchCatalog copy = catalog;
  catalog.add(document("Sound"), "volume");
  // The document was added after the copy was made and through the other catalog, yet the copy
  // lists and finds it.
  EXPECT_EQ(copy.size(), 1U);
  EXPECT_EQ(copy.documents(), (std::vector<SearchDocument>{document("Sound")}));
  EXPECT_EQ(copy.stats(), (SearchCatalogStats{1, 1}));
  EXPECT_EQ(titles(copy.query_page("volume", std::nullopt, 256, 256)), (std::vector<std::string>{"Sound"}));
}

} // namespace
} // namespace kavo_ui
