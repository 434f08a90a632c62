// The Storage section on the built-in device, driven as an agent drives it
// through the action road: the cache cleaned and the page showing it, the
// tools opened or their failure reported, and synced files freed through the
// device's synced-storage service.

#include "storage_fixture.hpp"

#include <kavo_ui/action_road.hpp>

namespace settings::panes::storage_test {
namespace {

// Drives Storage by action names on the road: start() invokes one and returns its ticket, finish()
// polls that ticket while running frames and held workers until an outcome comes. Between the two
// a test can look at the page while the work is still waiting, or change section. The results are
// then read from the outcome text, the device file and the page. The tests open the built-in
// device, so expected names and sizes come from its data.
class StorageRoad : public StorageWindow {
protected:
  // The invocation, with the pane's held workers run between frames.
  std::string start(std::string_view action) {
    auto ticket = road->invoke(driver->loop(), "settings.section:storage", action, {});
    // ASSERT_ cannot be used in a function that returns a value, so a refused invocation is
    // recorded here and an empty ticket returned.
    EXPECT_TRUE(ticket) << ticket.error().display();
    return ticket.value_or("");
  }
  std::string finish(const std::string& ticket) {
    // Bounded, so an action that never ends gives "no outcome" instead of hanging the test.
    for (int round = 0; round < 16; ++round) {
      auto polled = road->poll(driver->loop(), ticket, false);
      // The outer value is missing when the poll itself fails, the inner one while there is no
      // outcome yet; both lead to another round.
      if (polled && *polled) {
        // Brings the page up to date with the outcome before the caller reads it.
        driver->pump();
        return std::string((*polled)->kind == kavo_ui::RoadOutcome::Kind::succeeded ? "succeeded: " : "failed: ") +
               (*polled)->message;
      }
      driver->run_frame();
      settle();
    }
    return "no outcome";
  }
  std::vector<std::string> synced_paths() {
    std::vector<std::string> paths;
    // Kept in a variable because the loop below walks a reference into it; a temporary device()
    // could be gone before the first step.
    const auto document = device();
    for (const auto& file : document["synced"]["files"]) {
      paths.push_back(file["path"]);
    }
    return paths;
  }
};

TEST_F(StorageRoad, AnAgentCleansTheCachesOfTheBuiltInDevice) {
  open();
  // The check for an empty list at the end would prove nothing if the device began without cache
  // items.
  ASSERT_FALSE(device()["storage"]["cache"]["items"].empty());
  const auto* clean = kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.clean");
  ASSERT_NE(clean, nullptr);
  EXPECT_TRUE(clean->label().starts_with("Remove "));

  EXPECT_EQ(finish(start("cleanup-caches")), "succeeded: Application caches cleaned.");
  EXPECT_TRUE(device()["storage"]["cache"]["items"].empty());
  EXPECT_TRUE(shows("There is no application cache to clean."));
}

TEST_F(StorageRoad, AnAgentOpensTheToolsAndSeesAToolsFailure) {
  open();
  EXPECT_EQ(finish(start("open-disks")), "succeeded: Opened Disks.");
  EXPECT_EQ(device()["tools"]["intents"].back(), Json::parse(R"({"kind":5,"argument":null,"connection":null})"));

  auto document = device();
  // Edited in place of writing a new device, so the intent of the first tool survives.
  document["faults"] = {{"tools.open_tool", "The Backups tool is not installed."}};
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(finish(start("open-backups")), "failed: The Backups tool is not installed.");
  // The road answers with the bare fault text, while the page names the tool before it.
  EXPECT_TRUE(shows("Could not open Backups: The Backups tool is not installed."));
}

TEST_F(StorageRoad, AnAgentFreesTheSyncedFilesOfTheBuiltInDevice) {
  open();
  // The synced-storage snapshot comes from a held worker; until it has run there is no amount to
  // free.
  settle();
  ASSERT_EQ(value_of("Safe to free"), "4.4 GB") << "the synced-storage snapshot arrived";
  const auto* free = kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.sync.free");
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->label(), "Free 4.4 GB");

  EXPECT_EQ(finish(start("free-synced-files")), "succeeded: Synced-file reclamation completed.");
  // Three files are gone. The queued one, at index 1, is still listed because its space is freed
  // later, yet it no longer counts as safe to free: that value falls from 4.4 GB to 0 B.
  EXPECT_EQ(synced_paths(),
            (std::vector<std::string>{"Documents/Taxes 2025.pdf", "Photos/Raw imports", "Photos/Favourites"}));
  EXPECT_EQ(device()["synced"]["files"][1]["queued"], true);
  EXPECT_TRUE(shows("Freed 3.8 GB from 3 synced file(s); 1 more queued for verified background reclamation."));
  EXPECT_EQ(value_of("On this device"), "6.2 GB");
  EXPECT_EQ(value_of("On other devices only"), "23.5 GB");
  EXPECT_EQ(value_of("Safe to free"), "0 B");
  EXPECT_TRUE(shows("Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays local."));
}

// The eviction is the program's once started: leaving the section changes
// nothing of its answer, and the section opened again shows it to its end.
TEST_F(StorageRoad, AnEvictionOutlivesItsPageAndTheNextPageShowsIt) {
  open();
  settle();
  auto ticket = start("free-synced-files");
  // Draws frames without running the worker, so the eviction stays at its start while the section
  // changes.
  driver->pump();
  ASSERT_TRUE(shows("Verifying remote copies and freeing local space…")) << "the eviction's worker waits";
  app().select_section(SettingsSection::about);
  driver->run_frame();
  // Builds a second pane, which shares the held workers with the first through the fixture, so
  // finish() can still run the waiting eviction.
  app().select_section(SettingsSection::storage);
  driver->run_frame();
  driver->pump();
  EXPECT_TRUE(shows("Verifying remote copies and freeing local space…")) << "the new page shows it running";
  EXPECT_EQ(finish(ticket), "succeeded: Synced-file reclamation completed.");
  settle();
  // Six files less the three freed, as in a run that stayed on the page.
  EXPECT_EQ(synced_paths().size(), 3U);
  EXPECT_TRUE(shows("Freed 3.8 GB from 3 synced file(s); 1 more queued for verified background reclamation."));
}

TEST_F(StorageRoad, AFreeRequestFromAnotherSectionWaitsForTheFirstSnapshot) {
  struct Case {
    std::string name;
    Json faults;
    std::string outcome;
    std::size_t files_left;
  };
  // The order matters, since both cases share one device: the failing case leaves all six files
  // for the next one to free.
  const std::vector<Case> cases = {
      {"the snapshot fails",
       Json{{"synced.snapshot", "the index is locked"}},
       "failed: No reclaimable synced files are available.",
       6},
      {"the snapshot answers", Json::object(), "succeeded: Synced-file reclamation completed.", 3},
  };
  open();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto document = device();
    // Replaces the faults of the previous case; the empty object lets the snapshot answer.
    document["faults"] = each.faults;
    kavo_test::write_device(sandbox, document.dump());
    // The action has to start outside Storage, so that opening the section and waiting for its
    // snapshot are part of the request.
    app().select_section(SettingsSection::about);
    driver->pump();
    auto ticket = start("free-synced-files");
    driver->pump();
    ASSERT_NE(kavo_test::find_widget<StoragePane>(driver->root()), nullptr) << "Storage opened for it";
    EXPECT_TRUE(shows("Loading synced storage…")) << "the snapshot is slowed: its worker waits";
    EXPECT_EQ(finish(ticket), each.outcome);
    EXPECT_EQ(synced_paths().size(), each.files_left);
  }
}

} // namespace
} // namespace settings::panes::storage_test
