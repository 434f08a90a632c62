/*
 * Checks the folder-making side of atomic_file against real folders in a temporary directory. The
 * first test prepares something at a path, runs ensure_private_folder on it, and expects either a
 * folder of mode 0700 or a refusal with an exact message. The second has create_folders build
 * nested paths under a fixed umask, then blocks it with a plain file. Errors come back as values,
 * so each result is tested before its error text is read.
 */
#include <atomic_file/atomic_file.hpp>

#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

constexpr uid_t nobody = 65534;

TEST(PrivateFolder, IsMadeOwnerOnlyOrRefusedWhenOthersReachIt) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> prepare;
    // Empty means the call must succeed; otherwise this is the tail of the expected error message.
    std::optional<std::string> refusal;
    bool needs_root = false;
  };
  auto folder_with_mode = [](mode_t mode) {
    return [mode](const std::filesystem::path& p) {
      std::filesystem::create_directory(p);
      ::chmod(p.c_str(), mode);
    };
  };
  std::vector<Case> cases = {
      {"missing: made 0700", [](auto&) {}, std::nullopt},
      {"already private", folder_with_mode(0700), std::nullopt},
      {"readable by others: narrowed", folder_with_mode(0755), std::nullopt},
      {"writable by others", folder_with_mode(0777), "other users can write to it"},
      {"writable by the group", folder_with_mode(0770), "other users can write to it"},
      {"a link to a folder",
       [](const std::filesystem::path& p) {
         std::filesystem::create_directory(p.parent_path() / "elsewhere");
         ::chmod((p.parent_path() / "elsewhere").c_str(), 0700);
         std::filesystem::create_directory_symlink(p.parent_path() / "elsewhere", p);
       },
       "it is not a folder"},
      {"a file", [](const std::filesystem::path& p) { kavo_test::write_file(p, "x"); }, "it is not a folder"},
      {"another user's folder",
       [&](const std::filesystem::path& p) {
         folder_with_mode(0700)(p);
         (void)::chown(p.c_str(), nobody, nobody);
       },
       "it belongs to another user",
       true},
  };
  for (const auto& c : cases) {
    // Only root may give a folder to another user, so without root this case is passed over.
    if (c.needs_root && ::geteuid() != 0) {
      continue;
    }
    kavo_test::TempDir dir;
    auto folder = dir / "kavo-device-1000";
    c.prepare(folder);
    auto made = atomic_file::ensure_private_folder(folder);
    if (c.refusal) {
      ASSERT_FALSE(made) << c.name;
      EXPECT_EQ(made.error(), "the folder " + folder.string() + " is not private: " + *c.refusal) << c.name;
    } else {
      ASSERT_TRUE(made) << c.name << ": " << made.error();
      // symlink_status does not follow links, so a link to a folder would fail here.
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder))) << c.name;
      EXPECT_EQ(kavo_test::own_mode_of(folder), 0700u) << c.name;
    }
  }
}

TEST(CreateFolders, MakesEveryMissingAncestorAndReportsWhatStopsIt) {
  // The umask belongs to the whole process and is fixed so the modes below do not depend on the
  // caller: 0777 less 022 gives 0755.
  const mode_t previous = ::umask(022);
  kavo_test::TempDir dir;
  ASSERT_TRUE(atomic_file::create_folders(dir / "a" / "b" / "c"));
  ASSERT_TRUE(atomic_file::create_folders(dir / "config" / "kavo", 0777));
  ::umask(previous);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
  // The default 0700 holds for the ancestors made on the way, not just the last folder.
  EXPECT_EQ(kavo_test::own_mode_of(dir / "a"), 0700u);
  EXPECT_EQ(kavo_test::own_mode_of(dir / "a" / "b" / "c"), 0700u);
  EXPECT_EQ(kavo_test::own_mode_of(dir / "config" / "kavo"), 0755u) << "an asked mode is narrowed by the umask";

  kavo_test::write_file(dir / "file", "x");
  auto blocked = atomic_file::create_folders(dir / "file" / "inner");
  ASSERT_FALSE(blocked);
  // The message names the component that stopped the work, not the longer path that was asked for.
  EXPECT_EQ(blocked.error(), "could not create the folder " + (dir / "file").string() + ": Not a directory");
}

} // namespace
