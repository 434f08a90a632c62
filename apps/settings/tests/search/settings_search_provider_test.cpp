/*
 * Queries the settings search provider and turns what it finds back into actions. A query returns
 * documents, a document's id decodes to an action address, and the provider resolves that address
 * to a node with an "open" action. The rest covers limits and cursors: plain queries are capped at
 * 256 results, while paged queries are not.
 */
#include "search/settings_search_provider.hpp"

#include "search/search_documents.hpp"

#include <kavo_actions/action_address.hpp>

#include <gtest/gtest.h>

#include <string>

namespace settings {
namespace {

// Cuts off the fixed prefix and decodes the rest. If decoding fails, the test is marked as failed
// and an empty address is returned, so the caller can go on.
kavo_actions::ActionAddress address_of(const kavo_ui::SearchDocument& document) {
  auto address =
      kavo_actions::ActionAddress::decode(std::string_view(document.id).substr(action_document_prefix.size()));
  EXPECT_TRUE(address) << document.id;
  return address.value_or(kavo_actions::ActionAddress{});
}

TEST(SettingsSearchProvider, FindsASectionAndResolvesItsOpen) {
  const SettingsSearchProvider provider(build_search_catalog());
  EXPECT_EQ(provider.provider_name(), "Personal Settings");
  EXPECT_FALSE(provider.provider_reserved());
  EXPECT_EQ(provider.provider_stats(), 22U);

  auto results = provider.provider_query("bluetooth");
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.front().title, "Bluetooth");
  const kavo_actions::ActionAddress address = address_of(results.front());
  EXPECT_EQ(address, (kavo_actions::ActionAddress{"settings.section:bluetooth", "open"}));

  auto node = provider.provider_resolve_action(address);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->id, "settings.section:bluetooth");
  EXPECT_EQ(node->type, "settings.section");
  EXPECT_EQ(node->title, "Bluetooth");
  ASSERT_EQ(node->actions.size(), 1U);
  EXPECT_EQ(node->actions.front().id, "open");
  EXPECT_TRUE(node->children.empty());

  // Near misses, each wrong in one respect: an unknown action, the wrong case in the action or in
  // the section, or a resource that is not a section. Matching is exact, so none of them resolves.
  for (const kavo_actions::ActionAddress& other : {
           kavo_actions::ActionAddress{"settings.section:bluetooth", "scan"},
           kavo_actions::ActionAddress{"settings.section:bluetooth", "Open"},
           kavo_actions::ActionAddress{"settings.bluetooth-device:/org/bluez/hci0/dev_1", "open"},
           kavo_actions::ActionAddress{"settings.section:Bluetooth", "open"},
           kavo_actions::ActionAddress{"settings.root", "open"},
       }) {
    EXPECT_FALSE(provider.provider_resolve_action(other)) << other.debug_text();
  }
}

TEST(SettingsSearchProvider, NeverAsksForMoreThan256Results) {
  kavo_ui::SearchCatalog catalog{"Many"};
  // 300 matching entries are more than the cap of 256, so a result of 256 can only come from the
  // cap.
  for (int i = 0; i < 300; ++i) {
    catalog.add(kavo_ui::SearchDocument{"id" + std::to_string(i), "Entry " + std::to_string(i), "Many", "", 0});
  }
  const SettingsSearchProvider provider(catalog);
  EXPECT_EQ(provider.provider_name(), "Personal Settings") << "whatever the catalog holds";
  struct Case {
    std::size_t requested;
    std::size_t served;
  };
  // The number served is the smaller of the request and 256; the cases stand on both sides of that
  // limit and at zero.
  for (const Case& c : {Case{1000, 256}, Case{257, 256}, Case{256, 256}, Case{10, 10}, Case{0, 0}}) {
    EXPECT_EQ(provider.provider_query_limited("entry", c.requested).size(), c.served) << c.requested;
  }
  EXPECT_EQ(provider.provider_query("entry").size(), 256U);

  // A page of 290 passes the cap of 256 and leaves 10 of the 300 matches, which is why a
  // continuation must exist.
  auto page = provider.provider_query_page("entry", std::nullopt, 1000, 290);
  EXPECT_EQ(page.results.size(), 290U) << "a page goes to the catalog as asked";
  ASSERT_TRUE(page.continuation);
  EXPECT_TRUE(provider.provider_cursor_is_current(*page.continuation));
  // Added to the local catalog after the provider was built, yet the provider notices: the old
  // cursor is no longer current and the count rises to 301. The two therefore share their entries.
  catalog.add(kavo_ui::SearchDocument{"late", "Entry late", "Many", "", 0});
  EXPECT_FALSE(provider.provider_cursor_is_current(*page.continuation));
  EXPECT_EQ(provider.provider_stats(), 301U);
}

} // namespace
} // namespace settings
