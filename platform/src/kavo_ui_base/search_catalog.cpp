/*
 * Keeps documents in memory and answers word searches over them, one page at a time. Adding a
 * document stores case-folded copies of its text, so a query folds its own words once and then
 * compares bytes. Hits are ranked, sorted and cut to the requested page, and a cursor carries the
 * generation it was made in. One lock guards the entries and the generation together.
 */
#include <kavo_ui/search_catalog.hpp>

#include <algorithm>
#include <ranges>

namespace kavo_ui {
namespace {

std::string fold_ascii(std::string_view text) {
  std::string folded(text);
  std::ranges::transform(folded, folded.begin(), [](unsigned char c) {
    // Only A to Z change; bytes of multi-byte UTF-8 characters pass through untouched, so "É" does
    // not match "é".
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return folded;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<std::string> query_words(std::string_view query) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < query.size()) {
    while (at < query.size() && is_space(query[at])) {
      ++at;
    }
    std::size_t end = at;
    while (end < query.size() && !is_space(query[end])) {
      ++end;
    }
    if (end > at) {
      words.push_back(fold_ascii(query.substr(at, end - at)));
    }
    at = end;
  }
  return words;
}

bool holds_all(std::string_view text, const std::vector<std::string>& words) {
  return std::ranges::all_of(words, [text](const std::string& word) { return text.find(word) != text.npos; });
}

// Lower is better.
int rank(std::string_view title, const std::vector<std::string>& words, std::string_view whole_query) {
  if (title == whole_query) {
    return 0;
  }
  // words.front() needs at least one word; query_page returns before ranking when there is none.
  if (title.starts_with(words.front())) {
    return 1;
  }
  return holds_all(title, words) ? 2 : 3;
}

std::string trimmed_folded(std::string_view query) {
  const auto first = std::ranges::find_if_not(query, is_space);
  // base() turns the reverse iterator into the position just after the last non-space. For a blank
  // query that is the beginning, so first < last fails and the result is empty.
  const auto last = std::ranges::find_if_not(query | std::views::reverse, is_space).base();
  return first < last ? fold_ascii(std::string_view(first, last)) : std::string();
}

} // namespace

void SearchCatalog::add(SearchDocument document, std::string search_text) {
  // The folded copies are built before the document is moved into its entry, and outside the lock
  // to keep it short.
  std::string haystack = fold_ascii(document.title + ' ' + document.subtitle + ' ' + search_text);
  std::string folded_title = fold_ascii(document.title);
  std::lock_guard guard(inner->lock);
  inner->entries.push_back(Entry{std::move(document), std::move(haystack), std::move(folded_title)});
  // Makes every cursor handed out earlier stale, since the new entry may shift the order of hits.
  inner->generation += 1;
}

std::vector<SearchDocument> SearchCatalog::documents() const {
  std::lock_guard guard(inner->lock);
  std::vector<SearchDocument> out;
  out.reserve(inner->entries.size());
  for (const Entry& entry : inner->entries) {
    out.push_back(entry.document);
  }
  return out;
}

std::size_t SearchCatalog::size() const {
  std::lock_guard guard(inner->lock);
  return inner->entries.size();
}

SearchPage SearchCatalog::query_page(std::string_view query,
                                     std::optional<SearchCursor> cursor,
                                     std::size_t limit,
                                     std::size_t count) const {
  const std::vector<std::string> words = query_words(query);
  const std::string whole = trimmed_folded(query);
  std::lock_guard guard(inner->lock);
  if (words.empty() || (cursor && cursor->generation != inner->generation)) {
    return {};
  }
  struct Hit {
    int rank;
    const Entry* entry;
  };
  std::vector<Hit> hits;
  for (const Entry& entry : inner->entries) {
    if (holds_all(entry.haystack, words)) {
      // The pointer into entries stays valid because the lock is held until the page is copied
      // out.
      hits.push_back(Hit{rank(entry.folded_title, words, whole), &entry});
    }
  }
  // Equal ranks keep the order of adding, so successive pages neither repeat nor skip a hit.
  std::ranges::stable_sort(hits, {}, &Hit::rank);

  // The limit counts across all pages, not per page. With 25 hits, limit 20 and count 8, offset 8
  // gives hits 8 to 15 and a cursor at 16; that one gives 16 to 19 and no cursor.
  const std::size_t end = std::min(hits.size(), limit);
  const std::size_t from = std::min(cursor ? cursor->offset : 0, end);
  const std::size_t to = from + std::min(count, end - from);
  SearchPage page;
  for (std::size_t i = from; i < to; ++i) {
    page.results.push_back(hits[i].entry->document);
  }
  // With a count of 0 the cursor would not advance, and a caller following it would loop forever.
  if (to < end && count > 0) {
    page.continuation = SearchCursor{inner->generation, to};
  }
  return page;
}

SearchCatalogStats SearchCatalog::stats() const {
  std::lock_guard guard(inner->lock);
  return SearchCatalogStats{inner->entries.size(), inner->generation};
}

bool SearchCatalog::cursor_is_current(const SearchCursor& cursor) const {
  std::lock_guard guard(inner->lock);
  return cursor.generation == inner->generation;
}

} // namespace kavo_ui
