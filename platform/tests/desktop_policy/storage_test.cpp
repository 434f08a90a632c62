#include <desktop_policy/storage.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace desktop_policy::storage;
using sim::Json;

constexpr const char* cache_device = R"({"storage": {
  "apps": [
    {"name": "Browser", "bytes": 400, "category": "installed_apps"},
    {"name": "Browser profile", "bytes": 900, "category": "app_data"},
    {"name": "Mail", "bytes": 100, "category": "installed_apps"},
    {"name": "Old thumbnails", "bytes": 50, "category": "cache"}
  ],
  "unavailable_categories": ["synced_files", "app_data"],
  "cache": {"directory": "/home/alex/.cache/kavo", "items": [
    {"path": "/home/alex/.cache/kavo/browser", "bytes": 300},
    {"path": "/home/alex/.cache/kavo/photos", "bytes": 20},
    {"path": "/home/alex/.cache/kavo/mail", "bytes": 1}
  ]}
}})";

std::vector<std::string> stored_item_paths(const kavo_test::XdgSandbox& sandbox) {
  auto document = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
  std::vector<std::string> paths;
  for (const auto& item : document["storage"]["cache"]["items"]) {
    paths.push_back(item["path"]);
  }
  return paths;
}

TEST(StorageScan, ReadsEntriesUnavailableCategoriesAndTotalsWithTheCache) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, cache_device);
  auto roots = StorageRoots::discover();
  ASSERT_EQ(roots.cache_dir, std::filesystem::path("/home/alex/.cache/kavo"));
  auto scan = scan_storage(roots);
  ASSERT_EQ(scan.apps.size(), 4u);
  EXPECT_EQ(scan.apps[1], (AppStorageEntry{"Browser profile", 900, StorageCategory::app_data}));
  EXPECT_EQ(scan.unavailable_categories,
            (std::vector<StorageCategory>{StorageCategory::synced_files, StorageCategory::app_data}));
  auto totals = scan.totals();
  EXPECT_EQ(totals[StorageCategory::installed_apps], 500u);
  EXPECT_EQ(totals[StorageCategory::app_data], 900u);
  EXPECT_EQ(totals[StorageCategory::cache], 50u + 321u);
  EXPECT_FALSE(totals.contains(StorageCategory::synced_files));
}

TEST(StorageScan, AnUnreadableDeviceMeasuresNothing) {
  const char* devices[] = {
      R"({"storage": {"apps": [{"name": "Browser", "bytes": 1, "category": "games"}]}})",
      R"({"storage": {"apps": []}, "faults": {"storage.scan_storage": "scanner crashed"}})",
  };
  for (const char* device : devices) {
    SCOPED_TRACE(device);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, device);
    auto scan = scan_storage(StorageRoots::discover());
    EXPECT_TRUE(scan.apps.empty());
    EXPECT_EQ(scan.unavailable_categories.size(), 4u);
    EXPECT_TRUE(scan.totals().empty());
  }
}

TEST(CachePreview, ListsTheItemsInTheDeviceOrderWithTheirTotal) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, cache_device);
  auto preview = preview_cache_cleanup("/home/alex/.cache/kavo");
  ASSERT_TRUE(preview) << preview.error().display();
  ASSERT_EQ(preview->items.size(), 3u);
  EXPECT_EQ(preview->items[0], (CleanupItem{"/home/alex/.cache/kavo/browser", 300}));
  EXPECT_EQ(preview->items[2].path, "/home/alex/.cache/kavo/mail");
  EXPECT_EQ(preview->total_bytes, 321u);

  auto elsewhere = preview_cache_cleanup("/home/alex/.cache");
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().display(), "the cache directory /home/alex/.cache does not exist");
}

TEST(CachePreview, ADeviceWithoutCacheHasNoCacheDirectory) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"storage": {"apps": []}})");
  EXPECT_EQ(StorageRoots::discover().cache_dir, std::nullopt);
  EXPECT_TRUE(scan_storage(StorageRoots::discover()).unavailable_categories.empty());
}

struct CleanupCase {
  const char* name;
  std::vector<std::size_t> indices;
  const char* error; // none: the cleanup succeeds
  std::vector<std::string> left;
};

TEST(CacheCleanup, RemovesExactlyTheChosenItemsOrNothing) {
  const std::vector<std::string> all = {
      "/home/alex/.cache/kavo/browser", "/home/alex/.cache/kavo/photos", "/home/alex/.cache/kavo/mail"};
  const CleanupCase cases[] = {
      {"every item", {0, 1, 2}, nullptr, {}},
      {"the first and the last", {2, 0}, nullptr, {all[1]}},
      {"a repeated index once", {1, 1}, nullptr, {all[0], all[2]}},
      {"no index", {}, nullptr, all},
      {"an index past the preview", {0, 3}, "the cleanup preview has no item 3", all},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, cache_device);
    auto preview = preview_cache_cleanup("/home/alex/.cache/kavo").value();
    auto applied = apply_cleanup(preview, test.indices);
    if (test.error) {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().display(), test.error);
    } else {
      EXPECT_TRUE(applied) << applied.error().display();
    }
    EXPECT_EQ(stored_item_paths(sandbox), test.left);
  }
}

TEST(CacheCleanup, TheCacheTotalDropsWithTheRemovedItems) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, cache_device);
  auto preview = preview_cache_cleanup("/home/alex/.cache/kavo").value();
  ASSERT_TRUE(apply_cleanup(preview, {0, 1, 2}));
  auto roots = StorageRoots::discover();
  EXPECT_EQ(scan_storage(roots).totals()[StorageCategory::cache], 50u);
  EXPECT_TRUE(preview_cache_cleanup(*roots.cache_dir).value().items.empty());
}

TEST(CacheCleanup, AnItemAlreadyGoneFailsTheWholeCleanup) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, cache_device);
  auto preview = preview_cache_cleanup("/home/alex/.cache/kavo").value();
  ASSERT_TRUE(apply_cleanup(preview, {1}));
  auto again = apply_cleanup(preview, {0, 1});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().display(), "the cache item /home/alex/.cache/kavo/photos is already gone");
  EXPECT_EQ(stored_item_paths(sandbox),
            (std::vector<std::string>{"/home/alex/.cache/kavo/browser", "/home/alex/.cache/kavo/mail"}));
}

TEST(CacheCleanup, ScriptedFaultsGiveTheirTextAndKeepTheItems) {
  kavo_test::XdgSandbox sandbox;
  auto document = Json::parse(cache_device);
  document["faults"] = {{"storage.apply_cleanup", "Permission denied"}};
  kavo_test::write_device(sandbox, document.dump());
  auto preview = preview_cache_cleanup("/home/alex/.cache/kavo").value();
  EXPECT_EQ(apply_cleanup(preview, {0}), std::unexpected(CleanupError{"Permission denied"}));
  EXPECT_EQ(stored_item_paths(sandbox).size(), 3u);

  document["faults"] = {{"storage.preview_cache_cleanup", "cache is locked"}};
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(preview_cache_cleanup("/home/alex/.cache/kavo"), std::unexpected(CleanupError{"cache is locked"}));
}

} // namespace
