/*
 * Covers reading the saved display configuration, which falls back to defaults instead of failing,
 * and keeping a snapshot file of the outputs next to the device file. The tests put a document
 * into a sandbox and then call the readers. Because display_snapshot_path brings the file up to
 * date as well as returning its place, it is called again after each change to the document.
 */
#include <settings_store/display_config.hpp>
#include <settings_store/display_snapshot.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace settings_store::hardware;
using sim::Json;

// No document is written first, so this reads what an untouched sandbox offers.
TEST(DisplayConfig, TheDefaultDeviceHasTheBuiltInPanelPrimary) {
  kavo_test::XdgSandbox sandbox;
  auto config = DisplayConfig::load();
  ASSERT_EQ(config.outputs.size(), 2U);
  EXPECT_TRUE(config.outputs.at("eDP-1").primary);
  EXPECT_FALSE(config.outputs.at("DP-1").primary);
  EXPECT_EQ(config.outputs.at("DP-1").x, 2560);
}

TEST(DisplayConfig, LoadingNeverFails) {
  kavo_test::XdgSandbox sandbox;
  // Bad input is dropped at the smallest level that holds it. In the mixed case, "enabled": "yes"
  // becomes true and "x": 1.5 becomes 0, while scale 1.5 and y -1080 are kept; the entry "A": 7 is
  // no object and vanishes whole. An unavailable service gives an empty configuration even though
  // one is written in the document.
  const struct {
    std::string name;
    std::string device;
    DisplayConfig expected;
  } cases[] = {
      {"no section", R"({})", {}},
      {"configuration not an object", R"({"displays": {"config": [1, 2]}})", {}},
      {"service unavailable", R"({"displays": {"available": false, "config": {"A": {}}}})", {}},
      {"members of another type take their defaults",
       R"({"displays": {"config": {"B": {"enabled": "yes", "scale": 1.5, "mode": [1920, 1080, 60000],
            "transform": "rotate90", "color_profile": "p3.icc", "mirror": "A", "x": 1.5, "y": -1080},
          "A": 7}}})",
       {{{"B",
          {true,
           false,
           1.5,
           OutputMode{1920, 1080, 60000},
           OutputTransform::rotate90,
           false,
           false,
           "p3.icc",
           "A",
           0,
           -1080}}}}},
      {"an unknown rotation is landscape",
       R"({"displays": {"config": {"A": {"transform": "sideways", "mode": "fast"}}}})",
       {{{"A", OutputConfig{}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::write_device(sandbox, c.device);
    EXPECT_EQ(DisplayConfig::load(), c.expected);
  }
}

TEST(DisplaySnapshotFile, IsRewrittenOnlyWhenTheOutputsChange) {
  kavo_test::XdgSandbox sandbox;
  auto document = sim::default_document();
  kavo_test::write_device(sandbox, document.dump());
  // Only names the place; display_snapshot_path below is the call that writes there.
  const auto location = display_snapshot_location();
  ASSERT_TRUE(location);
  EXPECT_FALSE(std::filesystem::exists(*location)) << "its place is known before the file is brought up to date";
  auto path = display_snapshot_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, kavo_test::device_file(sandbox).parent_path() / "display-snapshot.json");
  EXPECT_EQ(*path, *location);
  ASSERT_TRUE(std::filesystem::exists(*path));
  EXPECT_EQ(Json::parse(kavo_test::read_file(*path)), document["displays"]["outputs"]);

  // An old time stays while nothing about the outputs changes.
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // Set back an hour so that a rewrite shows in the file time even where the clock of the file
  // system is coarse.
  std::filesystem::last_write_time(*path, old_time);
  // The backlight sits in the same section as the outputs but is not part of them, so it must not
  // cause a rewrite.
  document["displays"]["backlight"] = 0.9;
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(display_snapshot_path(), path);
  EXPECT_EQ(std::filesystem::last_write_time(*path), old_time);

  // Removes the second of the two outputs, which leaves one in the rewritten file.
  document["displays"]["outputs"].erase(1);
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(display_snapshot_path(), path);
  EXPECT_NE(std::filesystem::last_write_time(*path), old_time);
  EXPECT_EQ(Json::parse(kavo_test::read_file(*path)).size(), 1U);

  // Without an outputs member the file is deleted, yet the call still returns its path.
  document["displays"].erase("outputs");
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(display_snapshot_path(), path);
  EXPECT_FALSE(std::filesystem::exists(*path));
}

TEST(DisplaySnapshotFile, WhatCannotBeReadInItsPlaceStaysAndIsNamedOnce) {
  struct Case {
    std::string name;
    // What stands at the snapshot's path, made in the device's folder.
    std::function<void(const std::filesystem::path& path)> place;
    // The type seen after following links, which is why the link to a pipe expects fifo as well.
    std::filesystem::file_type kind;
  };
  const std::vector<Case> cases = {
      {"a pipe", [](auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::filesystem::file_type::fifo},
      {"a link to a pipe",
       [](auto& path) {
         ASSERT_EQ(::mkfifo((path.parent_path() / "pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink(path.parent_path() / "pipe", path);
       },
       std::filesystem::file_type::fifo},
      {"a folder", [](auto& path) { std::filesystem::create_directory(path); }, std::filesystem::file_type::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    auto document = sim::default_document();
    kavo_test::write_device(sandbox, document.dump());
    const auto path = kavo_test::device_file(sandbox).parent_path() / "display-snapshot.json";
    // Has to happen before the first display_snapshot_path call, which would otherwise create a
    // regular file there.
    c.place(path);
    // This looks at the link itself, while status() below follows it. Both are needed to tell a
    // link to a pipe from a pipe that has replaced the link.
    const bool link = std::filesystem::is_symlink(path);

    logging::Capture log;
    // The pane polls it; the outputs change and go.
    EXPECT_EQ(display_snapshot_path(), path);
    // Opening a pipe for reading blocks until there is a writer, so a plain open in these calls
    // would hang the test rather than fail it.
    EXPECT_EQ(display_snapshot_path(), path);
    document["displays"]["outputs"].erase(1);
    kavo_test::write_device(sandbox, document.dump());
    EXPECT_EQ(display_snapshot_path(), path);
    document["displays"].erase("outputs");
    kavo_test::write_device(sandbox, document.dump());
    EXPECT_EQ(display_snapshot_path(), path);

    EXPECT_EQ(std::filesystem::status(path).type(), c.kind);
    EXPECT_EQ(std::filesystem::is_symlink(path), link);
    // Four calls were made, with the outputs unchanged, reduced and removed, and together they may
    // log the path once. Counting by the "path" field keeps the check free of the message's
    // wording.
    std::size_t naming = 0;
    for (const auto& event : log.events()) {
      const auto* named = event.field("path");
      naming += named != nullptr && *named == path.string() ? 1 : 0;
    }
    EXPECT_EQ(naming, 1U) << "one warning names the file";
  }
}
