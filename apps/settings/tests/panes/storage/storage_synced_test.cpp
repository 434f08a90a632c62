// The synced storage in the Storage pane, on a synced-storage service the
// test answers for: the snapshot's card, the eviction and its reports, the
// failures, and a free request that waits for the first snapshot.

#include "storage_fixture.hpp"

#include <kavo_ui/widgets/button.hpp>

namespace settings::panes::storage_test {
namespace {

namespace op = storage_operation;
namespace synced = runtime_fs::storage;

// The service's answers, scripted by the test, and what it was asked.
struct FakeService {
  // Both answers start as successes with empty content. Assigning std::unexpected(text) to either
  // one turns that call into a failure carrying the text.
  std::expected<synced::SyncedStorageSnapshot, std::string> snapshot = synced::SyncedStorageSnapshot{};
  std::expected<synced::EvictionReport, std::string> report = synced::EvictionReport{};
  int snapshots = 0;
  // One entry is added per eviction call, holding the paths it asked for. A call with no files
  // still adds an empty entry, so size() counts calls.
  std::vector<std::vector<std::string>> evictions;
};

// Builds a snapshot whose reclaimable sum follows its files while the other sums stay fixed. Files
// of 2'000'000 and 0 bytes give a root of 9, 6 and 3 MB with 2 MB reclaimable, which the card
// shows as "Safe to free 2.0 MB".
synced::SyncedStorageSnapshot snapshot_of(std::vector<synced::SyncedFileState> files, bool online = true) {
  synced::SyncedStorageSnapshot snapshot;
  snapshot.online = online;
  std::uint64_t reclaimable = 0;
  for (const auto& file : files) {
    reclaimable += file.reclaimable_bytes;
  }
  // The first three sums are the same for any list of files, so the tests can expect 6.0 MB and
  // 3.0 MB on the card whatever they pass in.
  snapshot.roots.push_back({"Documents", 9'000'000, 6'000'000, 3'000'000, reclaimable});
  // The move has to come after the loop above, which still reads the files to add them up.
  snapshot.files = std::move(files);
  return snapshot;
}

class SyncedStorage : public StorageWindow {
protected:
  SyncedStorage() {
    // Both callbacks hold their own shared pointer to the fake and read its fields when they are
    // called. A test can therefore change the snapshot or the report after the page has opened,
    // and the next call answers with the new value.
    access = SyncedStorageAccess{
        [fake = fake] {
          ++fake->snapshots;
          return fake->snapshot;
        },
        [fake = fake](std::vector<synced::EvictionSelection> files) {
          std::vector<std::string> paths;
          for (const auto& file : files) {
            // The path alone is recorded, since that is what the tests compare.
            paths.push_back(file.path);
          }
          fake->evictions.push_back(std::move(paths));
          return fake->report;
        },
    };
    // One file that can be freed and one that cannot: the eviction must name the first and leave
    // out the second.
    fake->snapshot = snapshot_of({{"Documents/a.mov", "a.mov", 2'000'000}, {"Documents/pinned", "pinned", 0}});
  }

  bool has_free_button() { return kavo_test::find_widget<kavo_ui::Button>(pane(), "storage.sync.free") != nullptr; }
  // The page's texts from the synced card's title to the next card's.
  std::vector<std::string> synced_card() {
    auto texts = page();
    auto first = std::find(texts.begin(), texts.end(), "Synced storage");
    // The search starts at the synced card's title, so the range is never reversed. If the title
    // is missing, both iterators are the end and the next line returns an empty list before
    // std::next is evaluated.
    auto last = std::find(first, texts.end(), "Largest items");
    return first == texts.end() ? std::vector<std::string>{} : std::vector<std::string>(std::next(first), last);
  }

  std::shared_ptr<FakeService> fake = std::make_shared<FakeService>();
};

TEST_F(SyncedStorage, TheFirstSnapshotReplacesTheLoadingTextWithItsSums) {
  open(Json{{"storage", fixture_storage()}});
  EXPECT_EQ(value_of("Synced files"), "Not available");
  // Read before settle(), while the service's answer is still outstanding, so the loading text is
  // all the card has.
  EXPECT_EQ(synced_card(), (std::vector<std::string>{"Loading synced storage…"}));
  settle();
  EXPECT_EQ(value_of("Synced files"), "9.0 MB");
  // The first text is the button's label, then come three sums of two texts each, then the files.
  // The pinned file has nothing to free and gets no row.
  EXPECT_EQ(synced_card(),
            (std::vector<std::string>{"Free 2.0 MB",
                                      "On this device",
                                      "6.0 MB",
                                      "On other devices only",
                                      "3.0 MB",
                                      "Safe to free",
                                      "2.0 MB",
                                      "a.mov",
                                      "2.0 MB"}));
}

TEST_F(SyncedStorage, TheCardShowsEightFilesOrWhyNothingCanBeFreed) {
  std::vector<synced::SyncedFileState> twelve;
  for (int i = 0; i < 12; ++i) {
    // Twelve files of 1000 bytes are four more than the card lists, so the limit of eight has
    // something to cut.
    twelve.push_back({"f" + std::to_string(i), "File " + std::to_string(i), 1000});
  }
  struct Case {
    std::string name;
    synced::SyncedStorageSnapshot snapshot;
    std::vector<std::string> card;
  };
  const std::vector<Case> cases = {
      {"twelve files", snapshot_of(twelve), {}},
      {"online, nothing reclaimable",
       snapshot_of({{"p", "pinned", 0}}),
       {"Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays local.",
        "On this device",
        "6.0 MB",
        "On other devices only",
        "3.0 MB",
        "Safe to free",
        "0 B"}},
      {"offline",
       snapshot_of({{"p", "pinned", 0}}, false),
       {"You are offline. Local synced content stays available and cannot be reclaimed.",
        "On this device",
        "6.0 MB",
        "On other devices only",
        "3.0 MB",
        "Safe to free",
        "0 B"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The snapshot is set before the page opens, because opening is what leads to the service
    // being asked.
    fake->snapshot = each.snapshot;
    open(Json{{"storage", fixture_storage()}});
    settle();
    // An empty expected card marks the case that is checked by its size and its last row instead
    // of text by text.
    if (each.card.empty()) {
      auto card = synced_card();
      // Seven texts for the button and the three labelled sums plus two for each of eight files
      // make 23. The last name being "File 7" shows that the first eight were kept in snapshot
      // order.
      EXPECT_EQ(card.size(), 7u + 2 * 8) << "a button, three sums and eight files";
      EXPECT_EQ(card.back(), "1.0 kB");
      EXPECT_EQ(card[card.size() - 2], "File 7");
      EXPECT_TRUE(has_free_button());
    } else {
      EXPECT_EQ(synced_card(), each.card);
      EXPECT_FALSE(has_free_button());
    }
  }
}

TEST_F(SyncedStorage, EvictionReportsEndTheOperationAndBringAFreshSnapshot) {
  struct Case {
    synced::EvictionReport report;
    std::string message;
  };
  // The messages show how a report's numbers are read: queued files, freed files, freed bytes. So
  // {2, 3, 2'500'000} becomes 2.5 MB from 3 files with 2 more queued, and queued files alone are
  // never worded as freed space.
  const std::vector<Case> cases = {
      {{2, 3, 2'500'000}, "Freed 2.5 MB from 3 synced file(s); 2 more queued for verified background reclamation."},
      {{2, 0, 0},
       "2 synced file(s) queued for verified background reclamation; nothing is counted as free until GC confirms "
       "it."},
      {{0, 0, 0}, "Freed 0 B from 0 synced files."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.message);
    fake->report = each.report;
    // The fake lives through the whole loop, so the count restarts here. The 2 expected below is
    // then one read for opening the page and one after the eviction.
    fake->snapshots = 0;
    open(Json{{"storage", fixture_storage()}});
    settle();
    EXPECT_EQ(run(op::FreeSyncedFiles{}), "succeeded: Synced-file reclamation completed.");
    // Evictions of earlier cases stay in the list, so the last entry is the one that belongs to
    // this case.
    EXPECT_EQ(fake->evictions.back(), (std::vector<std::string>{"Documents/a.mov"})) << "only reclaimable files";
    EXPECT_EQ(fake->snapshots, 2) << "a fresh snapshot after the eviction";
    // Index 7 follows the button at 0 and the three sums at 1 to 6, which puts the message between
    // the sums and the file rows.
    EXPECT_EQ(synced_card().at(7), each.message) << "the message stays when the fresh snapshot arrives";
    EXPECT_TRUE(has_free_button());
  }
}

// Free a person clicks: the card says what runs where the button was, the
// button does not come back while the freed size is read again, the freed
// files keep their rows, and the card keeps its height all along.
TEST_F(SyncedStorage, FreeingKeepsTheCardsHeightAndTheButtonStaysAway) {
  // The two files that can be freed add up to 3'400'000 bytes, which the report below repeats as
  // two files freed and none queued.
  fake->snapshot = snapshot_of({{"Documents/a.mov", "a.mov", 2'000'000},
                                {"Documents/pinned", "pinned", 0},
                                {"Documents/b.pdf", "b.pdf", 1'400'000}});
  fake->report = synced::EvictionReport{0, 2, 3'400'000};
  open(Json{{"storage", fixture_storage()}});
  settle();
  // The top edge of the card below stands in for the synced card's height: if the synced card grew
  // or shrank, this edge would move. The card is looked up again on each call, and -1 for a
  // missing card fails the check that follows.
  const auto largest_top = [&] {
    for (const auto* card : kavo_test::find_all<kavo_ui::Card>(pane())) {
      if (card->title() == "Largest items") {
        return card->get_rect().y0;
      }
    }
    return -1.0;
  };
  const double before = largest_top();
  ASSERT_GT(before, 0.0);
  ASSERT_TRUE(has_free_button());

  click("storage.sync.free");
  EXPECT_FALSE(has_free_button());
  EXPECT_EQ(synced_card().front(), "Verifying remote copies and freeing local space…");
  EXPECT_EQ(largest_top(), before) << "while the eviction runs";

  // Set before the held work runs, so the read that follows the eviction gets this answer. It no
  // longer contains b.pdf, which the card is still expected to list at the end.
  fake->snapshot = snapshot_of({{"Documents/a.mov", "a.mov", 0}, {"Documents/pinned", "pinned", 0}});
  // Exactly one piece of work is waiting, the eviction. The snapshot read it leads to has not
  // answered yet, which is how the loading state below can be observed.
  ASSERT_EQ(held->run_all(), 1u) << "the eviction";
  driver->pump();
  EXPECT_FALSE(has_free_button()) << "the freed size is read again";
  EXPECT_EQ(synced_card().front(), "Loading synced storage…");
  EXPECT_EQ(largest_top(), before) << "while the storage is read again";

  settle();
  EXPECT_FALSE(has_free_button());
  // Files that had a row before the eviction keep it at 0 B, even b.pdf, which the fresh snapshot
  // lacks. The pinned file never had a row and does not gain one.
  EXPECT_EQ(synced_card(),
            (std::vector<std::string>{"Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content "
                                      "stays local.",
                                      "On this device",
                                      "6.0 MB",
                                      "On other devices only",
                                      "3.0 MB",
                                      "Safe to free",
                                      "0 B",
                                      "Freed 3.4 MB from 2 synced files.",
                                      "a.mov",
                                      "0 B",
                                      "b.pdf",
                                      "0 B"}));
  EXPECT_EQ(largest_top(), before) << "once the fresh snapshot shows";
}

TEST_F(SyncedStorage, WhileAnEvictionRunsTheCardSaysSoAndDisksStillOpens) {
  open(Json{{"storage", fixture_storage()}});
  settle();
  const std::string running = storage_operation_text(op::FreeSyncedFiles{});
  // The running status goes out first, because the request on the next line carries the number of
  // the status published last.
  status().publish(OperationStatus::running(running));
  requests().publish(DeviceLocalRequest::of(StorageOperation{op::FreeSyncedFiles{}}, status().last));
  driver->run_frame();
  driver->pump();
  EXPECT_EQ(synced_card().front(), "Verifying remote copies and freeing local space…") << "where Free was";
  EXPECT_FALSE(has_free_button());

  click("storage.disks");
  EXPECT_EQ(device()["tools"]["intents"].size(), 1u) << "Disks opened";
  // Opening Disks must not replace the status of the eviction in progress, otherwise its success
  // below would have no running operation to end.
  EXPECT_EQ(status().snapshot(), OperationStatus::running(running));
  settle();
  EXPECT_EQ(status().snapshot(), OperationStatus::succeeded(running, "Synced-file reclamation completed."));
}

TEST_F(SyncedStorage, FailuresOfTheServiceAndOfItsWorkers) {
  fake->snapshot = std::unexpected("nothing answers on its socket (Connection refused)");
  open(Json{{"storage", fixture_storage()}});
  settle();
  EXPECT_EQ(synced_card(),
            (std::vector<std::string>{
                "Sync storage service unavailable: nothing answers on its socket (Connection refused)"}));
  // Without a snapshot there is no list to choose files from, so the request ends as a failure.
  EXPECT_EQ(run(op::FreeSyncedFiles{}), "failed: No reclaimable synced files are available.");

  fake->snapshot = snapshot_of({{"Documents/a.mov", "a.mov", 2'000'000}});
  fake->report = std::unexpected("remote copies are unverified");
  open(Json{{"storage", fixture_storage()}});
  settle();
  EXPECT_EQ(run(op::FreeSyncedFiles{}), "failed: Nothing was removed: remote copies are unverified");
  EXPECT_EQ(synced_card().at(7), "Nothing was removed: remote copies are unverified");

  // From here the worker's result never reaches the pane. The status and the card word this
  // differently, and the card says that nothing was assumed removed because the outcome is
  // unknown.
  pane().use_workers(WorkerStarter::dropping_results());
  EXPECT_EQ(run(op::FreeSyncedFiles{}), "failed: Sync storage service ended unexpectedly.");
  EXPECT_EQ(synced_card().at(7), "The sync storage request ended unexpectedly; nothing was assumed removed.");
  // A lost result must not leave the card in its running state, which would keep the button away.
  EXPECT_TRUE(has_free_button()) << "the pane is usable after";

  // A thread that cannot be started is reported as an ordinary failure of the operation, so the
  // status does not stay running.
  pane().use_workers(WorkerStarter::refusing_threads());
  EXPECT_EQ(run(op::FreeSyncedFiles{}), "failed: Nothing was removed: no worker thread could be started");
}

// A snapshot that arrived with nothing to free differs from one that failed: the service is still
// called, with an empty list, and the operation succeeds.
TEST_F(SyncedStorage, NothingReclaimableStillSendsAnEmptyEviction) {
  fake->snapshot = snapshot_of({{"Documents/pinned", "pinned", 0}});
  open(Json{{"storage", fixture_storage()}});
  settle();
  EXPECT_EQ(run(op::FreeSyncedFiles{}), "succeeded: Synced-file reclamation completed.");
  ASSERT_EQ(fake->evictions.size(), 1u);
  EXPECT_TRUE(fake->evictions[0].empty());
}

TEST_F(SyncedStorage, AFreeRequestBeforeTheFirstSnapshotWaitsForIt) {
  open(Json{{"storage", fixture_storage()}});
  const std::string running = storage_operation_text(op::FreeSyncedFiles{});
  status().publish(OperationStatus::running(running));
  requests().publish(DeviceLocalRequest::of(StorageOperation{op::FreeSyncedFiles{}}, status().last));
  driver->run_frame();
  driver->pump();
  EXPECT_EQ(status().snapshot(), OperationStatus::running(running)) << "kept while the snapshot loads";
  // The request is held back, not sent with an empty list, while it is unknown which files can be
  // freed.
  EXPECT_TRUE(fake->evictions.empty());
  settle();
  EXPECT_EQ(status().snapshot(), OperationStatus::succeeded(running, "Synced-file reclamation completed."));
  EXPECT_EQ(fake->evictions, (std::vector<std::vector<std::string>>{{"Documents/a.mov"}}));

  // The same early request with a snapshot that then fails: the wait ends in a failure, and the
  // count of evictions stays at 1 because the service was not asked to free anything.
  fake->snapshot = std::unexpected("the index is locked");
  open(Json{{"storage", fixture_storage()}});
  EXPECT_EQ(run(op::FreeSyncedFiles{}), "failed: No reclaimable synced files are available.");
  EXPECT_EQ(fake->evictions.size(), 1u);
}

} // namespace
} // namespace settings::panes::storage_test
