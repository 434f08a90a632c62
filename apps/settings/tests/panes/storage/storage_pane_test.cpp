// The Storage pane's operations through the application's cells: the cache
// cleanup and its failures, the two tools, and a person's press outside a
// running operation.

#include "storage_fixture.hpp"

namespace settings::panes::storage_test {
namespace {

namespace op = storage_operation;

// Runs the cache cleanup and the tool operations on a device kept as a JSON file, then compares
// the operation's end text, the file and the page. An operation goes through run(), a person's
// press through click(), and workers wait until run() or settle() lets them go. An entry under
// "faults", named after a service call, makes that call fail with the given text. Rewriting the
// file in the middle of a test changes the device under the open window.
Json with_faults(Json device, Json faults) {
  device["faults"] = std::move(faults);
  return device;
}

std::vector<std::string> cache_paths(const Json& device) {
  std::vector<std::string> paths;
  // The device must have storage.cache.items: reading a missing key of a const JSON value is
  // undefined.
  for (const auto& item : device["storage"]["cache"]["items"]) {
    paths.push_back(item["path"]);
  }
  return paths;
}

// 1250 bytes are 1.25 kB, a tie that goes to the even digit and gives 1.2, while 1350 bytes give
// 1.4. Below 1000 the count is shown whole, without a decimal.
TEST(StorageSize, DecimalUnitsWithOneDigitRoundedHalfToEven) {
  // The unit is chosen before rounding, so 999999 bytes stay in kB and read 1000.0 kB. GB is the
  // largest unit, up to the greatest 64-bit count.
  const struct {
    std::uint64_t bytes;
    std::string text;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1'000, "1.0 kB"},
      {1'250, "1.2 kB"},
      {1'350, "1.4 kB"},
      {999'999, "1000.0 kB"},
      {1'500'000, "1.5 MB"},
      {1'000'000'000, "1.0 GB"},
      {5'000'000'000'000, "5000.0 GB"},
      {18'446'744'073'709'551'615ULL, "18446744073.7 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_storage_size(c.bytes), c.text) << c.bytes;
  }
}

TEST_F(StorageWindow, ACleanupRemovesEveryPreviewedItemAndShowsTheEmptyCache) {
  open(Json{{"storage", fixture_storage()}});
  EXPECT_EQ(run(op::CleanupCaches{}), "succeeded: Application caches cleaned.");
  EXPECT_TRUE(cache_paths(device()).empty());
  EXPECT_TRUE(shows("There is no application cache to clean."));
  EXPECT_EQ(value_of("Cache"), "0 B");
}

TEST_F(StorageWindow, ACleanupOfAnEmptyPreviewSucceedsAndOneWithoutCacheFails) {
  auto storage = fixture_storage();
  // An empty list and a missing cache differ: the first cleans nothing and succeeds, the second,
  // made below, fails.
  storage["cache"]["items"] = Json::array();
  open(Json{{"storage", storage}});
  EXPECT_EQ(run(op::CleanupCaches{}), "succeeded: Application caches cleaned.");

  storage.erase("cache");
  kavo_test::write_device(sandbox, Json{{"storage", storage}}.dump());
  // Leaving Storage and coming back makes it read the rewritten device; the open page was built on
  // the earlier one.
  app().select_section(SettingsSection::region_formats);
  app().select_section(SettingsSection::storage);
  driver->pump();
  EXPECT_EQ(run(op::CleanupCaches{}), "failed: No reclaimable application cache is available.");
}

TEST_F(StorageWindow, AFailedCleanupKeepsTheItemsAndThePreview) {
  open(with_faults(Json{{"storage", fixture_storage()}}, {{"storage.apply_cleanup", "Device or resource busy"}}));
  EXPECT_EQ(run(op::CleanupCaches{}), "failed: Could not clean application caches: Device or resource busy");
  EXPECT_EQ(cache_paths(device()).size(), 3u);
  // The three items add up to 300000 + 1250 + 999 = 302249 bytes, shown as 302.2 kB. The button
  // still offers all of them.
  EXPECT_TRUE(shows("Remove 302.2 kB"));
}

TEST_F(StorageWindow, TheToolsAreOpenedOrTheirFailureIsReported) {
  open(Json{{"storage", fixture_storage()}});
  EXPECT_EQ(run(op::OpenDisks{}), "succeeded: Opened Disks.");
  EXPECT_EQ(run(op::OpenBackups{}), "succeeded: Opened Backups.");
  // The whole list is compared, so each operation must record one intent, in the order they ran.
  EXPECT_EQ(device()["tools"]["intents"], Json::parse(R"([{"kind":5,"argument":null,"connection":null},
                                                          {"kind":6,"argument":0,"connection":null}])"));

  // The fault belongs to the call and not to one tool, so opening Disks fails with the same text.
  // Passing device() keeps the intents recorded so far.
  kavo_test::write_device(sandbox, with_faults(device(), {{"tools.open_tool", "Backups is not installed"}}).dump());
  EXPECT_EQ(run(op::OpenBackups{}), "failed: Backups is not installed");
  EXPECT_EQ(run(op::OpenDisks{}), "failed: Backups is not installed");
}

TEST_F(StorageWindow, AClickOutsideARunningOperationChangesTheDeviceAndReportsNothing) {
  open(Json{{"storage", fixture_storage()}});
  const std::string running = storage_operation_text(op::OpenDisks{});
  // Published by hand: no operation runs, so a change in this status could only come from the
  // clicks.
  status().publish(OperationStatus::running(running));
  click("storage.clean");
  // The cleanup is done by a held worker and needs this; the tool press below takes effect without
  // it.
  settle();
  EXPECT_TRUE(cache_paths(device()).empty());
  EXPECT_EQ(status().snapshot(), OperationStatus::running(running));
  EXPECT_TRUE(shows("There is no application cache to clean."));

  click("storage.backups");
  EXPECT_EQ(device()["tools"]["intents"].size(), 1u);
  EXPECT_EQ(status().snapshot(), OperationStatus::running(running));
}

// A tool that cannot be opened is said in the tools' card, in view of its
// button, until a tool opens; one that opens says so through the window; a
// cleanup that failed is said at the end of the page until one succeeds.
TEST_F(StorageWindow, AToolClickIsToldInTheToolsCardAndACleanupsFailureAtTheEndOfThePage) {
  const std::string backups_failed = "Could not open Backups: Backups is not installed";
  const std::string cleanup_failed = "Could not clean application caches: Device or resource busy";
  // Both calls fail from the start, so the two messages can be on the page together and their
  // places compared.
  open(with_faults(
      Json{{"storage", fixture_storage()}},
      {{"tools.open_tool", "Backups is not installed"}, {"storage.apply_cleanup", "Device or resource busy"}}));
  EXPECT_FALSE(shows(backups_failed));

  click("storage.backups");
  EXPECT_FALSE(device().contains("tools"));
  // Index 0 is the card's title. at() throws if the card is missing or has no more texts.
  EXPECT_EQ(card_texts("Storage tools").at(1), backups_failed) << "at the end of the card's title line";
  const auto texts = page();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), backups_failed), 1);
  EXPECT_EQ(status().snapshot(), OperationStatus::idle()) << "no operation ran";
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(road->last_notice()->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, backups_failed);
  EXPECT_FALSE(road->shown_notice()) << "the card says it in view";

  click("storage.clean");
  settle();
  EXPECT_EQ(cache_paths(device()).size(), 3u);
  EXPECT_EQ(page().back(), cleanup_failed);
  EXPECT_TRUE(shows(backups_failed)) << "each in its own place";

  // Lifts both faults, yet only a tool is pressed next, so the cleanup's message has to remain.
  kavo_test::write_device(sandbox, with_faults(device(), Json::object()).dump());
  click("storage.disks");
  EXPECT_EQ(device()["tools"]["intents"].size(), 1u);
  EXPECT_FALSE(shows(backups_failed)) << "a tool opened";
  EXPECT_EQ(page().back(), cleanup_failed) << "the cleanup has not succeeded yet";
  ASSERT_TRUE(road->shown_notice());
  EXPECT_EQ(road->shown_notice()->outcome.message, "Opened Disks.") << "the window says what happened";
}

} // namespace
} // namespace settings::panes::storage_test
