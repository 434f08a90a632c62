/*
 * Checks reading small stored files and telling whether one has changed since it was last read.
 * stored_file::read gives the whole content or an error that separates a missing file from an
 * unusable one. stored_file::stamp_of gives a value that readers can compare to decide whether
 * what they parsed still holds. The tests use real files in a temporary folder.
 */
#include <stored_file/stored_file.hpp>

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/unusable_files.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

void write_text(const std::filesystem::path& path, std::string_view text) {
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the caller goes on.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(StoredFile, ReadsARegularFileAndThroughALink) {
  kavo_test::TempDir dir;
  write_text(dir / "settings.json", "{\"version\":1}");
  std::filesystem::create_symlink(dir / "settings.json", dir / "link.json");
  EXPECT_EQ(stored_file::read(dir / "settings.json").value(), "{\"version\":1}");
  EXPECT_EQ(stored_file::read(dir / "link.json").value(), "{\"version\":1}");
  write_text(dir / "empty", "");
  // An empty file is a valid read with empty content, not an error.
  EXPECT_EQ(stored_file::read(dir / "empty").value(), "");
}

TEST(StoredFile, RefusesWhatIsNotASmallRegularFileNamingIt) {
  kavo_test::TempDir dir;
  struct Case {
    kavo_test::UnusableFile kind;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {kavo_test::UnusableFile::folder, "it is a folder, not a file"},
      {kavo_test::UnusableFile::fifo, "it is a pipe, not a file"},
      {kavo_test::UnusableFile::huge, "it is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kavo_test::unusable_file_name(c.kind)));
    const auto path = dir / "device.json";
    kavo_test::place_unusable_file(path, c.kind);
    auto read = stored_file::read(path);
    ASSERT_FALSE(read.has_value());
    EXPECT_FALSE(read.error().missing);
    // The flag belongs to the size limit alone; a folder or a pipe must not set it.
    EXPECT_EQ(read.error().too_large, c.kind == kavo_test::UnusableFile::huge);
    EXPECT_EQ(read.error().message, "could not read " + path.string() + ": " + c.reason);
    // Through a link the target decides.
    std::filesystem::remove(dir / "link");
    // The link from the previous round is removed first, because create_symlink fails when the
    // name is already taken.
    std::filesystem::create_symlink(path, dir / "link");
    EXPECT_FALSE(stored_file::read(dir / "link").has_value());
  }
}

TEST(StoredFile, TellsAMissingFileFromAnUnreadableOne) {
  kavo_test::TempDir dir;
  auto missing = stored_file::read(dir / "absent.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().missing);
  EXPECT_NE(missing.error().message.find((dir / "absent.json").string()), std::string::npos);
  write_text(dir / "plain", "x");
  // A path that runs through a regular file cannot exist, so it counts as missing, just like an
  // absent name.
  auto under_a_file = stored_file::read(dir / "plain" / "inside.json");
  ASSERT_FALSE(under_a_file.has_value());
  EXPECT_TRUE(under_a_file.error().missing);
}

TEST(StoredFile, HonoursASmallerLimit) {
  kavo_test::TempDir dir;
  write_text(dir / "four", "1234");
  // The limit is inclusive: four bytes fit a limit of 4 and are refused at 3.
  EXPECT_EQ(stored_file::read(dir / "four", 4).value(), "1234");
  EXPECT_FALSE(stored_file::read(dir / "four", 3).has_value());
}

// A file put in place of another with the same bytes and the same times, or
// only made unreadable, is a new state: readers that keep what they parsed
// must look again.
TEST(StoredFileStamp, ChangesWhenTheFileIsReplacedOrItsModeChanges) {
  kavo_test::TempDir dir;
  const auto path = dir / "settings.json";
  EXPECT_FALSE(stored_file::stamp_of(path).has_value());
  write_text(path, "{}");
  const auto first = stored_file::stamp_of(path);
  ASSERT_TRUE(first.has_value());
  // An untouched file must give an equal stamp, or readers would parse it again each time.
  EXPECT_EQ(stored_file::stamp_of(path), first);

  write_text(dir / "next", "{}");
  // Content, length and modification time now match the old file, so the inode is what tells them
  // apart. The two files exist side by side until the rename, which keeps the file system from
  // giving both the same inode.
  std::filesystem::last_write_time(dir / "next", std::filesystem::last_write_time(path));
  std::filesystem::rename(dir / "next", path);
  const auto replaced = stored_file::stamp_of(path);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_NE(replaced->inode, first->inode);

  std::filesystem::permissions(path, std::filesystem::perms::none);
  // Taking a stamp needs no read permission on the file itself, so it still succeeds here, and the
  // changed mode makes it differ.
  const auto unreadable = stored_file::stamp_of(path);
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_NE(unreadable, replaced);
}

} // namespace
