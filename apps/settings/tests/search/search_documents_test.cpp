/*
 * Checks the search catalog built from the settings sections: one document per section, in sidebar
 * order, with an id that encodes the action opening it. Also checks the text a section is searched
 * by, and that a keyword leads to its section through a real query.
 */
#include "search/search_documents.hpp"

#include <kavo_actions/action_address.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace settings {
namespace {

TEST(SearchDocuments, TheCatalogHoldsOneDocumentPerSectionInSidebarOrder) {
  const kavo_ui::SearchCatalog catalog = build_search_catalog();
  EXPECT_EQ(catalog.name(), "Personal Settings");
  const auto documents = catalog.documents();
  // Fatal on a mismatch, since the loop uses the same index for the documents and for
  // SIDEBAR_ORDER.
  ASSERT_EQ(documents.size(), 22U);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const SettingsSection section = SIDEBAR_ORDER[i];
    const kavo_ui::SearchDocument& document = documents[i];
    // Split in two because a hex escape takes every hex digit after it: written as one literal,
    // the "ac" of "action" would become part of the first escape.
    const std::string prefix = "\x01"
                               "action\x1f";
    ASSERT_TRUE(document.id.starts_with(prefix)) << document.id;
    auto address = kavo_actions::ActionAddress::decode(std::string_view(document.id).substr(prefix.size()));
    ASSERT_TRUE(address) << document.id;
    EXPECT_EQ(address->resource, "settings.section:" + std::string(section.id()));
    EXPECT_EQ(address->action, "open");
    EXPECT_EQ(document.title, section.title());
    EXPECT_EQ(document.provider, "Personal Settings");
    EXPECT_EQ(document.subtitle, section.description());
    EXPECT_EQ(document.icon, section.icon());
  }
}

TEST(SearchDocuments, TheSearchTextJoinsTitleDescriptionAndKeywords) {
  const SettingsSection section = SettingsSection::bluetooth;
  std::string expected = std::string(section.title()) + " " + std::string(section.description());
  for (std::string_view keyword : section.keywords()) {
    expected += " " + std::string(keyword);
  }
  EXPECT_EQ(section_search_text(section), expected);

  // A keyword found in neither the title nor the description still finds
  // its section.
  const SettingsSection about = SettingsSection::about;
  // back() on an empty list is undefined, so the test stops here if there are no keywords.
  ASSERT_FALSE(about.keywords().empty());
  const std::string keyword(about.keywords().back());
  auto found = build_search_catalog().query_page(keyword, std::nullopt, 256, 256).results;
  EXPECT_TRUE(std::ranges::any_of(found, [&](const auto& d) { return d.title == about.title(); })) << keyword;
}

} // namespace
} // namespace settings
