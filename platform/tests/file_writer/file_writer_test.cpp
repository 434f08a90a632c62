#include <file_writer/file_writer.hpp>

#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string read_text(const std::filesystem::path& path) {
  return stored_file::read(path).value_or("<unreadable>");
}

class FileWriter : public ::testing::Test {
protected:
  // Writes the text as the settings documents are written; the write's number.
  file_writer::Sequence write(const std::filesystem::path& path, const std::string& text) {
    auto queued = file_writer::write(path, text, atomic_file::Durability::whole_file);
    EXPECT_TRUE(queued) << queued.error();
    return queued.value_or(0);
  }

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

  EXPECT_FALSE(file_writer::outcome_of(first, third + 1)) << "nothing has ended while the disk holds the first";
  EXPECT_EQ(file_writer::read(settings).value_or(""), "3\n") << "a reader sees what the queue will leave";
  EXPECT_EQ(file_writer::read(store).value_or(""), "store\n");
  EXPECT_FALSE(std::filesystem::exists(settings)) << "the file is not written before the disk answers";

  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  EXPECT_EQ(read_text(settings), "3\n") << "the last content wins, never an earlier one";
  EXPECT_EQ(read_text(store), "store\n");
  const std::vector<std::filesystem::path> order{settings, settings, store};
  EXPECT_EQ(disk.written(), order) << "the waiting writes of one file are folded into the latest";
  for (auto sequence : {first, second, other, third}) {
    auto ended = file_writer::outcome_of(sequence, sequence + 1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(*ended) << ended->error();
  }
}

TEST_F(FileWriter, AFailedWriteFailsTheWritesOfItsFileBehindItAndLeavesTheFileAsItWas) {
  ASSERT_TRUE(write(settings, "stored\n"));
  kavo_test::SlowDisk disk;
  disk.fail_with("the disk is full");
  const auto first = write(settings, "1\n");
  ASSERT_TRUE(disk.reached(1));
  const auto second = write(settings, "2\n");
  const auto other = write(store, "store\n");
  disk.open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));

  for (auto sequence : {first, second}) {
    auto ended = file_writer::outcome_of(sequence, sequence + 1);
    ASSERT_TRUE(ended);
    ASSERT_FALSE(*ended);
    EXPECT_EQ(ended->error(), "could not write " + settings.string() + ": the disk is full");
  }
  EXPECT_EQ(read_text(settings), "stored\n") << "the file stays exactly as it was";
  EXPECT_EQ(file_writer::read(settings).value_or(""), "stored\n") << "nothing of the failed writes is read";
  auto stored_other = file_writer::outcome_of(other, other + 1);
  ASSERT_TRUE(stored_other);
  EXPECT_FALSE(*stored_other) << "the disk failed it too, on its own";
}

TEST_F(FileWriter, WhatTheWriteWouldRefuseIsRefusedAtOnce) {
  kavo_test::SlowDisk disk;
  std::filesystem::create_directories(settings);
  auto refused = file_writer::write(settings, "1\n", atomic_file::Durability::whole_file);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), atomic_file::check_writable(settings, "1\n").error());
  EXPECT_FALSE(file_writer::busy()) << "nothing was queued";
}

TEST_F(FileWriter, WithoutTheBackgroundAWriteHasLandedWhenItReturns) {
  ASSERT_TRUE(write(settings, "now\n"));
  EXPECT_EQ(read_text(settings), "now\n");
  std::filesystem::create_directories(store / "x");
  auto failed = file_writer::submit(
      store / "x", "y", [](const auto& path, std::string_view bytes) { return atomic_file::write(path, bytes); });
  auto ended = file_writer::outcome_of(failed, failed + 1);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*ended);
}

} // namespace
