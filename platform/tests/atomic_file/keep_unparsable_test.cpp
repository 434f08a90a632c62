/*
 * Checks how atomic_file keeps a copy of content that could not be parsed. Each test sets up a
 * settings.json path, passes it with the bytes to keep_unparsable, and inspects the returned path
 * or error. The copy's name carries a number taken from the clock in seconds, so the tests allow
 * for the second changing while they run.
 */
#include <atomic_file/atomic_file.hpp>

#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

namespace {

TEST(KeepUnparsable, KeepsTheBytesBesideTheFileWithItsMode) {
  kavo_test::TempDir dir;
  auto path = dir / "settings.json";
  const std::string broken = "{\"appearance\": {\"theme\": \"Dark\",}}";
  kavo_test::write_file(path, broken);
  ::chmod(path.c_str(), 0640);

  auto kept = atomic_file::keep_unparsable(path, broken);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->parent_path(), dir.path());
  EXPECT_TRUE(kept->filename().string().starts_with("settings.json.invalid-")) << *kept;
  const auto seconds = kept->filename().string().substr(std::string("settings.json.invalid-").size());
  // The digit check below also passes on an empty string, so emptiness is ruled out first.
  EXPECT_FALSE(seconds.empty());
  EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << seconds;
  EXPECT_EQ(kavo_test::read_file(*kept), broken);
  EXPECT_EQ(kavo_test::mode_of(*kept), 0640u);
  EXPECT_EQ(kavo_test::read_file(path), broken) << "the original is the caller's to replace";

  // The same bytes again: within the second the copy already there is
  // reused; past a second boundary they get that second's name, never a
  // "-2" copy beside their own.
  auto again = atomic_file::keep_unparsable(path, broken);
  ASSERT_TRUE(again) << again.error();
  // A different name is accepted only as a new second's own name, so the test holds whether or not
  // the clock ticked between the calls.
  if (*again != *kept) {
    EXPECT_FALSE(again->filename().string().ends_with("-2")) << *again;
    EXPECT_EQ(kavo_test::read_file(*again), broken);
  }
}

TEST(KeepUnparsable, NeverOverwritesAnEarlierCopyOfOtherBytes) {
  kavo_test::TempDir dir;
  auto path = dir / "settings.json";
  kavo_test::write_file(path, "[,");
  // Earlier copies under every name the next seconds could give.
  const auto now = static_cast<long long>(std::time(nullptr));
  auto earlier = [&](long long second) { return dir / ("settings.json.invalid-" + std::to_string(second)); };
  // Sixty names are taken in advance so a slow run still meets an occupied one. Their bytes differ
  // from the ones being kept, so no copy can be reused and the name has to gain "-2".
  for (long long second = now; second < now + 60; ++second) {
    kavo_test::write_file(earlier(second), "{,");
  }

  auto kept = atomic_file::keep_unparsable(path, "[,");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_TRUE(kept->filename().string().ends_with("-2")) << *kept;
  EXPECT_EQ(kavo_test::read_file(*kept), "[,");
  for (long long second = now; second < now + 60; ++second) {
    EXPECT_EQ(kavo_test::read_file(earlier(second)), "{,");
  }
}

TEST(KeepUnparsable, AFailedCopyIsAnError) {
  kavo_test::TempDir dir;
  // The folder "gone" is never made, so there is nowhere to put the copy.
  auto missing_folder = dir / "gone" / "settings.json";
  auto kept = atomic_file::keep_unparsable(missing_folder, "{,");
  ASSERT_FALSE(kept);
  EXPECT_TRUE(kept.error().starts_with("could not keep a copy of " + missing_folder.string() + ": ")) << kept.error();
}

} // namespace
