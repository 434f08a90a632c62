// The Storage page on fixture devices: the five cards and their rows, the
// limits of the lists, and the texts of an empty or unmeasured device.

#include "storage_fixture.hpp"

#include "panes/storage/cleanup_card.hpp"

namespace settings::panes::storage_test {
namespace {

// The texts that follow `first` on the page, `count` of them.
std::vector<std::string> texts_after(const std::vector<std::string>& texts, std::string_view first, std::size_t count) {
  // Looks for the first exact match. A missing text gives an empty list, which then differs from
  // whatever rows the caller expects.
  auto found = std::find(texts.begin(), texts.end(), first);
  if (found == texts.end()) {
    return {};
  }
  ++found;
  auto available = static_cast<std::size_t>(std::distance(found, texts.end()));
  // The count is cut to what the page still holds. Asking for 8 texts when 3 follow returns those
  // 3 and does not read past the end.
  return std::vector<std::string>(found, found + static_cast<std::ptrdiff_t>(std::min(count, available)));
}

TEST_F(StorageWindow, ShowsTheFiveCardsWithTheScanThePreviewAndTheTools) {
  open(Json{{"storage", fixture_storage()}});
  EXPECT_EQ(cards(),
            (std::vector<std::string>{
                "Storage use", "Synced storage", "Largest items", "Cache cleanup preview", "Storage tools"}));
  EXPECT_EQ(
      texts_after(page(), "Storage use", 8),
      (std::vector<std::string>{
          "Installed apps", "412.3 MB", "App data", "2.3 GB", "Cache", "302.2 kB", "Synced files", "Not available"}));
  // Nothing has let the service answer since the page opened, so the loading text is the card's
  // whole content here.
  EXPECT_EQ(texts_after(page(), "Synced storage", 1), (std::vector<std::string>{"Loading synced storage…"}))
      << "the synced storage has not answered yet";
  EXPECT_EQ(texts_after(page(), "Largest items", 4),
            (std::vector<std::string>{"Mail archive", "2.3 GB · App data", "Browser", "412.3 MB · Installed apps"}));
  // The button's sum covers the listed items: 300.0 kB, 1.2 kB and 999 B come to 302.2 kB. The
  // rows run from largest to smallest.
  EXPECT_EQ(texts_after(page(), "Cache cleanup preview", 8),
            (std::vector<std::string>{"Remove 302.2 kB",
                                      "Only the cache items listed below will be removed. App data, synced files, "
                                      "and installed packages are never part of this action.",
                                      "browser",
                                      "300.0 kB",
                                      "thumbnails",
                                      "1.2 kB",
                                      "mail",
                                      "999 B"}));
  EXPECT_NE(kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.disks"), nullptr);
  const auto* backups = kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.backups");
  const auto* clean = kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.clean");
  ASSERT_NE(backups, nullptr);
  ASSERT_NE(clean, nullptr);
  EXPECT_EQ(backups->label(), "Open Backups");
  EXPECT_EQ(clean->state_key(), std::optional<std::string>("storage.cleanup.confirmed.edit"));
}

TEST_F(StorageWindow, AnUnavailableCategoryIsNotAvailableEvenWhenTotalled) {
  auto storage = fixture_storage();
  // The fixture's totals for both categories are left in place, so this shows that the unavailable
  // mark wins over a number. Installed apps is not marked and keeps its size.
  storage["unavailable_categories"] = Json::array({"app_data", "cache"});
  open(Json{{"storage", storage}});
  EXPECT_EQ(value_of("Installed apps"), "412.3 MB");
  EXPECT_EQ(value_of("App data"), "Not available");
  EXPECT_EQ(value_of("Cache"), "Not available");
}

TEST_F(StorageWindow, TheLargestEightItemsAreListedLargestFirstInScanOrderAmongEquals) {
  auto storage = fixture_storage();
  storage["apps"] = Json::array();
  for (int i = 0; i < 10; ++i) {
    // One item is larger and the other nine are equal. App 7 must move to the front while the rest
    // keep their scan order, and App 8 and App 9 fall off the end of the eight.
    std::uint64_t bytes = i == 7 ? 9'000 : 1'000;
    storage["apps"].push_back({{"name", "App " + std::to_string(i)}, {"bytes", bytes}, {"category", "app_data"}});
  }
  open(Json{{"storage", storage}});
  // Eight rows of a name and a size make 16 texts. The seventeenth is the next card's title, which
  // proves that no ninth row follows.
  auto rows = texts_after(page(), "Largest items", 17);
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows[0], "App 7");
  EXPECT_EQ(rows[1], "9.0 kB · App data");
  std::vector<std::string> names;
  // Names stand at the even positions, each followed by its size.
  for (std::size_t i = 0; i < 16; i += 2) {
    names.push_back(rows[i]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"App 7", "App 0", "App 1", "App 2", "App 3", "App 4", "App 5", "App 6"}));
  EXPECT_EQ(rows[16], "Cache cleanup preview") << "no ninth row";
}

TEST_F(StorageWindow, EightCacheItemsAreListedAndTheButtonRemovesThemAll) {
  auto storage = fixture_storage();
  // A reference into the section, so the items added below end up in the device that is written.
  auto& items = storage["cache"]["items"];
  // The root path has no last component to use as a name, so its row falls back to "Cache item".
  items = Json::array({{{"path", "/"}, {"bytes", 1000}}});
  for (int i = 1; i < 10; ++i) {
    items.push_back({{"path", "/home/alex/.cache/kavo/item-" + std::to_string(i)}, {"bytes", 1000}});
  }
  open(Json{{"storage", storage}});
  // The button and the explanation come first, then eight rows of two texts from index 2 to 17, so
  // item-7 stands at 16 and the next card's title at 18. The button counts all ten items, 10.0 kB,
  // not just the eight shown.
  auto rows = texts_after(page(), "Cache cleanup preview", 19);
  EXPECT_EQ(rows[0], "Remove 10.0 kB");
  EXPECT_EQ(rows[2], "Cache item");
  EXPECT_EQ(rows[16], "item-7");
  EXPECT_EQ(rows[18], "Storage tools") << "no ninth row";

  click("storage.clean");
  settle();
  // The two items without a row are removed as well, in line with the sum on the button.
  EXPECT_TRUE(device()["storage"]["cache"]["items"].empty());
}

TEST_F(StorageWindow, AnEmptyDeviceShowsItsEmptyTexts) {
  // No totals are given and nothing is marked unavailable, so a category reads as 0 B and not as
  // "Not available". With no cache items the cleanup card drops "preview" from its title and has
  // no button.
  open(Json{{"storage", {{"apps", Json::array()}, {"cache", {{"directory", "/c"}, {"items", Json::array()}}}}}});
  EXPECT_EQ(
      cards(),
      (std::vector<std::string>{"Storage use", "Synced storage", "Largest items", "Cache cleanup", "Storage tools"}));
  EXPECT_TRUE(shows("No Kavo application storage was found on this device."));
  EXPECT_TRUE(shows("There is no application cache to clean."));
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.clean"), nullptr);
  EXPECT_EQ(value_of("Installed apps"), "0 B");
}

// A trailing slash is ignored, so "photos/" still gives "photos". Paths without a usable last name
// get the fallback: the root, an empty path, one ending in "..", and bytes that are not valid
// UTF-8.
TEST(CacheItemLabel, IsThePathsLastComponentOrCacheItem) {
  const struct {
    std::string path;
    std::string label;
  } cases[] = {
      {"/home/alex/.cache/kavo/browser", "browser"},
      {"/home/alex/.cache/kavo/photos/", "photos"},
      {"relative/thumbnails", "thumbnails"},
      {"/", "Cache item"},
      {"", "Cache item"},
      {"/home/alex/.cache/..", "Cache item"},
      {"/home/alex/\xff\xfe", "Cache item"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache_item_label(c.path), c.label) << c.path;
  }
}

} // namespace
} // namespace settings::panes::storage_test
