#include <file_writer/file_writer.hpp>

#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string read_text(const std::filesystem::path& path) {
  return stored_file::read(path).value_or("<unreadable>");
}

// What a reader found: the text, or "<missing>".
std::string read_or_missing(const stored_file::ReadResult& read) {
  if (read) {
    return *read;
  }
  return read.error().missing ? "<missing>" : "<unreadable>";
}

// The outcome of a write that has ended; a failure text, or "" for success.
std::string ended_with(const file_writer::Write& write) {
  auto ended = write.outcome();
  if (!ended) {
    return "<still running>";
  }
  return *ended ? "" : ended->error();
}

class FileWriter : public ::testing::Test {
protected:
  // Writes the text as the settings documents are written.
  file_writer::Write write(const std::filesystem::path& path, const std::string& text, file_writer::Writes basis = {}) {
    auto queued = file_writer::write(path, text, basis);
    if (queued) {
      return *queued;
    }
    ADD_FAILURE() << queued.error();
    return file_writer::submit(path, text, [](const auto&, std::string_view) {
      return atomic_file::Result(std::unexpected(std::string("not queued")));
    });
  }

  std::string full(const std::filesystem::path& path) const { return "could not write " + path.string() + ": full"; }

  kavo_test::TempDir dir;
  std::filesystem::path settings = dir.path() / "settings.json";
  std::filesystem::path store = dir.path() / "settings-store.json";
};

TEST_F(FileWriter, WritesOfOneFileLandInOrderAndReadersSeeTheLastQueued) {
  kavo_test::SlowDisk disk;
  const auto first = write(settings, "1\n");
  ASSERT_TRUE(disk.reached(1)) << "the first write is on the disk";
  const auto second = write(settings, "2\n");
  const auto other = write(store, "store\n");
  const auto third = write(settings, "3\n");

  for (const auto& written : {first, second, other, third}) {
    EXPECT_FALSE(written.ended()) << "nothing has ended while the disk holds the first";
  }
  EXPECT_EQ(file_writer::read(settings).value_or(""), "3\n") << "a reader sees what the queue will leave";
  EXPECT_EQ(file_writer::read(store).value_or(""), "store\n");
  const auto reading = file_writer::read_with_basis(settings);
  EXPECT_EQ(reading.pending, (file_writer::Writes{first, second, third})) << "with the writes it holds";
  EXPECT_EQ(file_writer::unfinished_files(), (std::vector<std::filesystem::path>{settings, store}));
  EXPECT_FALSE(std::filesystem::exists(settings)) << "the file is not written before the disk answers";

  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  EXPECT_EQ(read_text(settings), "3\n") << "the last content wins, never an earlier one";
  EXPECT_EQ(read_text(store), "store\n");
  const std::vector<std::filesystem::path> order{settings, settings, store};
  EXPECT_EQ(disk.written(), order) << "the waiting writes of one file are folded into the latest";
  for (const auto& written : {first, second, other, third}) {
    EXPECT_EQ(ended_with(written), "");
  }
  EXPECT_TRUE(file_writer::unfinished_files().empty());
}

// A refused change is never stored by a later write: the writes built on it
// fail with it, whether they wait behind it, name it in their basis, or are
// asked for after it failed.
TEST_F(FileWriter, AFailedWriteFailsEveryWriteBuiltOnItAndLeavesTheFilesAsTheyWere) {
  ASSERT_TRUE(write(settings, "stored\n").outcome());
  ASSERT_TRUE(write(store, "stored\n").outcome());
  kavo_test::SlowDisk disk;
  disk.fail_with("full");
  const auto first = write(settings, "1\n");
  ASSERT_TRUE(disk.reached(1));
  const auto behind = write(settings, "2\n");
  const auto built_on = write(store, "built on 1\n", {first});
  const auto built_on_that = write(dir.path() / "third", "built on the store\n", {built_on});
  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));

  for (const auto& written : {first, behind, built_on, built_on_that}) {
    EXPECT_EQ(ended_with(written), full(settings));
  }
  EXPECT_EQ(disk.written(), std::vector<std::filesystem::path>{settings}) << "none of them reached the disk";
  EXPECT_EQ(read_text(settings), "stored\n") << "the file stays exactly as it was";
  EXPECT_EQ(read_text(store), "stored\n");
  EXPECT_EQ(file_writer::read(settings).value_or(""), "stored\n") << "nothing of the failed writes is read";

  auto late = file_writer::write(store, "built on 1, asked for late\n", {first});
  ASSERT_FALSE(late) << "a write on a failed basis is refused at once";
  EXPECT_EQ(late.error(), full(settings));
  EXPECT_EQ(read_text(store), "stored\n");
}

TEST_F(FileWriter, AWriteOnABasisThatLandedLandsAndAnotherFileIsNotFailedByAFailure) {
  kavo_test::SlowDisk disk;
  const auto basis = write(settings, "1\n");
  ASSERT_TRUE(disk.reached(1));
  const auto other = write(store, "store\n", {basis});
  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  EXPECT_EQ(ended_with(other), "");
  EXPECT_EQ(read_text(store), "store\n");
}

TEST_F(FileWriter, WhatTheWriteWouldRefuseIsRefusedAtOnce) {
  kavo_test::SlowDisk disk;
  std::filesystem::create_directories(settings);
  auto refused = file_writer::write(settings, "1\n");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), atomic_file::check_writable(settings, "1\n").error());
  EXPECT_FALSE(file_writer::busy()) << "nothing was queued";
}

TEST_F(FileWriter, WithoutTheBackgroundAWriteHasLandedWhenItReturns) {
  const auto now = write(settings, "now\n");
  EXPECT_EQ(ended_with(now), "");
  EXPECT_EQ(read_text(settings), "now\n");
  std::filesystem::create_directories(store / "x");
  auto failed = file_writer::submit(
      store / "x", "y", [](const auto& path, std::string_view bytes) { return atomic_file::write(path, bytes); });
  EXPECT_NE(ended_with(failed), "");
}

// Repeated, this is what a test that starts right after another's writes
// meets: the writer's thread must have let go before the writer is idle.
TEST_F(FileWriter, TheWriterIsIdleOnlyOnceItsThreadHasLetGo) {
  for (int round = 0; round < 50; ++round) {
    {
      kavo_test::SlowDisk disk;
      const auto queued = write(settings, std::to_string(round));
      disk.open();
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
      ASSERT_FALSE(file_writer::busy());
      ASSERT_TRUE(queued.ended());
    }
    const auto now = write(store, std::to_string(round));
    ASSERT_TRUE(now.ended()) << "without the background the write is made here, round " << round;
  }
}

// Each waiter finds the outcome of its own write however many others failed
// since, and a write's number finds it while its outcome is wanted.
TEST_F(FileWriter, AnOutcomeIsKeptAsLongAsItsWaiterHoldsIt) {
  std::filesystem::create_directories(store / "x");
  const auto failed = file_writer::submit(
      store / "x", "y", [](const auto& path, std::string_view bytes) { return atomic_file::write(path, bytes); });
  // Thousands of other failures since: the old writer forgot all but the
  // last 1,024 and counted the rest as successes.
  for (int other = 0; other < 2000; ++other) {
    (void)file_writer::submit(settings, std::to_string(other), [](const auto&, std::string_view) {
      return atomic_file::Result(std::unexpected(std::string("refused")));
    });
  }
  EXPECT_NE(ended_with(failed), "") << "the failure is not forgotten";
  auto found = file_writer::find(failed.number());
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, failed);
  EXPECT_FALSE(file_writer::find(failed.number() + 1'000'000));
}

TEST_F(FileWriter, AFileWrittenOutsideTheQueueKeepsTheWriterBusyAndIsNamed) {
  {
    file_writer::WriteInProgress users(dir.path() / "passwd");
    EXPECT_TRUE(file_writer::busy());
    EXPECT_FALSE(file_writer::wait_idle(std::chrono::milliseconds(0)));
    EXPECT_EQ(file_writer::unfinished_files(), std::vector<std::filesystem::path>{dir.path() / "passwd"});
  }
  EXPECT_FALSE(file_writer::busy());
}

// "Stored" means it survives a power loss: the folder's entry is flushed
// after the rename, before the write counts as ended.
TEST_F(FileWriter, AWriteFlushesItsBytesThenItsFolderAfterTheRename) {
  std::mutex lock;
  std::vector<atomic_file::Step> steps;
  atomic_file::set_step_observer([&](atomic_file::Step step, const std::filesystem::path& path) {
    std::lock_guard guard(lock);
    if (path == settings) {
      steps.push_back(step);
    }
  });
  const auto written = write(settings, "durable\n");
  atomic_file::set_step_observer(nullptr);
  EXPECT_EQ(ended_with(written), "");
  const std::vector<atomic_file::Step> order = {
      atomic_file::Step::bytes_flushed, atomic_file::Step::renamed, atomic_file::Step::folder_flushed};
  EXPECT_EQ(steps, order);
}

// A page rests on the writes still to land of the files it read, and on no
// other file's.
TEST_F(FileWriter, AReadRecorderTakesThePendingWritesOfTheFilesReadOnly) {
  kavo_test::SlowDisk disk;
  const auto held = write(store, "held\n");
  ASSERT_TRUE(disk.reached(1));
  const auto first = write(settings, "1\n");
  const auto second = write(settings, "2\n");
  const auto other = write(dir.path() / "default-apps.json", "{}\n");

  file_writer::ReadRecorder outer;
  {
    file_writer::ReadRecorder page;
    EXPECT_EQ(file_writer::read(settings).value_or(""), "2\n");
    EXPECT_EQ(page.writes(), (file_writer::Writes{first, second})) << "only the writes of the file read";
  }
  EXPECT_EQ(file_writer::read_with_basis(store).text.value_or(""), "held\n");
  EXPECT_EQ(outer.writes(), (file_writer::Writes{first, second, held})) << "the outer recorder sees every read";
  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  EXPECT_TRUE(other.ended());
  file_writer::ReadRecorder later;
  (void)file_writer::read(settings);
  EXPECT_TRUE(later.writes().empty()) << "a file whose writes landed is read from the disk";
}

// A folder's flush that fails leaves the new content in place but its
// survival unknown: an I/O error fails the write, with the reason and a log
// line; a file system that cannot flush a folder at all fails nothing.
TEST_F(FileWriter, AFolderFlushThatFailsWithAnIOErrorFailsTheWriteAndOnlyThen) {
  struct Case {
    std::string name;
    int error;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"an I/O error", EIO, true},
      {"a full disk", ENOSPC, true},
      {"a file system that cannot flush a folder", EINVAL, false},
      {"a read-only folder entry", EROFS, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::SlowDisk disk;
    disk.open();
    atomic_file::set_folder_flush_error(
        [&](const std::filesystem::path& path) { return path == settings ? c.error : 0; });
    logging::Capture capture;
    const auto written = write(settings, c.name);
    const auto other = write(store, c.name);
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    atomic_file::set_folder_flush_error(nullptr);

    const auto logged = capture.with_message(atomic_file::folder_not_flushed_warning);
    if (c.fails) {
      EXPECT_EQ(ended_with(written),
                "could not flush the folder of " + settings.string() + ": " + text_forms::errno_text(c.error));
      ASSERT_EQ(logged.size(), 1U);
      EXPECT_EQ(*logged[0].field("path"), settings.string());
    } else {
      EXPECT_EQ(ended_with(written), "");
      EXPECT_TRUE(logged.empty());
    }
    EXPECT_EQ(read_text(settings), c.name) << "the new content is in place either way";
    EXPECT_EQ(ended_with(other), "") << "another folder's flush is its own";
  }
}

// A write whose folder could not be flushed failed: until a write of the
// file lands, readers find the file as it was before it, so the same value
// asked again is written again; a write before the rename leaves nothing
// to take back.
TEST_F(FileWriter, AFileWhoseFolderFlushFailedReadsAsBeforeUntilAWriteLands) {
  struct Case {
    std::string name;
    std::optional<std::string> before;
  };
  const std::vector<Case> cases = {
      {"a file that held a value", "Dark"},
      {"a file that did not exist", std::nullopt},
  };
  kavo_test::SlowDisk disk;
  disk.open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / (c.before ? "held.json" : "new.json");
    if (c.before) {
      (void)write(path, *c.before);
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    }
    const std::string expected = c.before.value_or("<missing>");
    auto reads_as_before = [&](const std::string& when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(read_or_missing(file_writer::read(path)), expected);
      EXPECT_EQ(read_or_missing(file_writer::read_with_basis(path).text), expected);
      const auto standing = file_writer::standing_content(path);
      ASSERT_TRUE(standing) << "a reader finds other than the stored file";
      EXPECT_EQ(read_or_missing(*standing), expected);
      EXPECT_FALSE(file_writer::pending_content(path)) << "no write of it waits";
    };

    atomic_file::set_folder_flush_error([&](const std::filesystem::path& file) { return file == path ? EIO : 0; });
    const auto refused = write(path, "Light");
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    EXPECT_NE(ended_with(refused), "");
    EXPECT_EQ(read_text(path), "Light") << "the disk holds it, its folder entry unflushed";
    reads_as_before("after the failed flush");

    const auto again = write(path, "Light");
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    EXPECT_NE(ended_with(again), "") << "asked again, it is written and flushed again";
    reads_as_before("after the second failed flush");

    // A write that fails before the rename changes nothing of it.
    atomic_file::set_folder_flush_error(nullptr);
    disk.fail_with("full", path);
    const auto unwritten = write(path, "Light");
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    EXPECT_EQ(ended_with(unwritten), full(path));
    reads_as_before("after a write that never reached the file");

    disk.heal();
    const auto landed = write(path, "Light");
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    EXPECT_EQ(ended_with(landed), "");
    EXPECT_EQ(file_writer::read(path).value_or("<unreadable>"), "Light");
    EXPECT_FALSE(file_writer::standing_content(path)) << "the stored file is what a reader finds";
  }
}

// What a write that has to be cut leaves, as each step of it is taken: the
// earlier content until the rename, the new content, its folder not flushed,
// after it; a write that flushed its folder is no longer cut.
TEST_F(FileWriter, AnUnfinishedWriteTellsWhetherItsNewContentIsInPlace) {
  using atomic_file::Step;
  using Seen = std::vector<file_writer::UnfinishedFile>;
  auto seen_as = [](const Seen& files) {
    std::string text;
    for (const auto& file : files) {
      text += file.path.filename().string() + (file.replaced ? " replaced; " : " earlier; ");
    }
    return text;
  };
  std::mutex lock;
  std::map<Step, std::string> at;
  std::function<void(Step)> also;
  atomic_file::set_step_observer([&](Step step, const std::filesystem::path&) {
    auto files = seen_as(file_writer::unfinished_writes());
    std::lock_guard guard(lock);
    at[step] += files;
    if (also) {
      also(step);
    }
  });

  (void)write(settings, "queued");
  EXPECT_EQ(at[Step::bytes_flushed], "settings.json earlier; ");
  EXPECT_EQ(at[Step::renamed], "settings.json replaced; ");
  EXPECT_EQ(at[Step::folder_flushed], "") << "landed with its folder";

  // Written outside the queue, by a worker that holds the file.
  at.clear();
  {
    file_writer::WriteInProgress held(dir.path() / "passwd");
    ASSERT_TRUE(atomic_file::write(dir.path() / "passwd", "outside"));
    EXPECT_EQ(at[Step::bytes_flushed], "passwd earlier; ");
    EXPECT_EQ(at[Step::renamed], "passwd replaced; ");
    EXPECT_TRUE(file_writer::unfinished_writes().empty()) << "its write landed while the worker still holds it";
    EXPECT_EQ(file_writer::unfinished_files(), std::vector<std::filesystem::path>{dir.path() / "passwd"});
  }

  // A later write of the same file waits: the file does not hold its content.
  at.clear();
  bool asked = false;
  also = [&](Step step) {
    if (step == Step::bytes_flushed && !asked) {
      asked = true;
      (void)file_writer::submit(
          settings, "later", [](const auto& path, std::string_view bytes) { return atomic_file::write(path, bytes); });
    }
  };
  (void)write(settings, "first");
  atomic_file::set_step_observer(nullptr);
  EXPECT_EQ(at[Step::renamed], "settings.json earlier; settings.json replaced; ")
      << "the first write's rename, then the later one's";
  EXPECT_EQ(read_text(settings), "later");
}

} // namespace
