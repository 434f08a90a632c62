/*
 * Filters the sidebar sections by a search text and compares the titles that remain. Sections are
 * visited in SIDEBAR_ORDER, so an expectation fixes the order of the hits as well as the hits
 * themselves. The list for an empty query serves as the baseline for short and blank ones.
 */
#include "section_list/settings_section.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

std::vector<std::string> matching_titles(std::string_view query) {
  std::vector<std::string> titles;
  for (SettingsSection section : SIDEBAR_ORDER) {
    if (section.matches_query(query)) {
      titles.emplace_back(section.title());
    }
  }
  return titles;
}

std::vector<std::string> all_titles() {
  return matching_titles("");
}

TEST(SectionQuery, FindsSectionsByTitleDescriptionAndKeywords) {
  struct Case {
    std::string name;
    std::string query;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"trimmed and lower-cased query equals a keyword", " WiFi ", {"Network"}},
      {"query holds a keyword", "bluetooth headphones", {"Bluetooth"}},
      {"query holds keywords of several sections", "audio device settings", {"Bluetooth", "Sound", "About"}},
      {"upper-case query reaches lower-case keywords", "MIC", {"Sound", "Device Privacy & Security"}},
      {"keyword, title and description", "time", {"Devices & Sync", "Time & Date", "Region & Formats"}},
      {"keyword, title and description again", "display", {"Devices & Sync", "Displays", "Time & Date"}},
      {"nothing matches", "xyz", {}},
      {"unicode white space is trimmed too", "\u00a0vpn\u3000", {"Network"}},
      {"non-ascii letters are not lower-cased", "ΣOUND", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matching_titles(c.query), c.titles) << c.name;
  }
}

// One letter, or white space that trims to nothing, filters nothing out. The size check ties the
// baseline to the full section count; without it the two comparisons would also hold if the lists
// were equally incomplete.
TEST(SectionQuery, ShortOrBlankQueriesMatchEverySection) {
  EXPECT_EQ(all_titles().size(), SettingsSection::count);
  EXPECT_EQ(matching_titles("a"), all_titles());
  EXPECT_EQ(matching_titles(" \t\n "), all_titles());
}

} // namespace
} // namespace settings
