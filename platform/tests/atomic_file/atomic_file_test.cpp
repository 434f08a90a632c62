/*
 * Checks file replacement on a real file system: the new contents go to a temporary file, which
 * then takes the target's place. A test sets up what stands at the path, writes, and looks at the
 * result, at the target and at the folder's listing, since a forgotten temporary shows only in the
 * listing. Some tests change the umask, the file size limit or a signal handler, which belong to
 * the whole process, and put them back before they end. Other tests cover links, folders made on
 * the way, leftovers of killed writers and writers at work together.
 */
#include <atomic_file/atomic_file.hpp>

#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Names that start with a dot are included, which is what makes leftover temporaries visible. The
// order of a directory listing is unspecified, so the names are sorted to compare with a fixed
// list.
std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

TEST(AtomicFile, TheModeIsTheOneAsked) {
  // Under this umask a plain new file gets 0666 less 022, which is 0644. An exact 0620 would
  // shrink to 0600 if the umask applied, so the first case can tell the difference.
  kavo_test::ScopedUmask umask(022);
  struct Case {
    std::string name;
    std::optional<mode_t> existing;
    std::function<atomic_file::Result(const std::filesystem::path&)> write;
    mode_t expected;
  };
  // The kept modes, 0640 and 0604, equal neither the mode passed in nor the 0644 of a new file, so
  // a kept mode cannot be mistaken for a default.
  std::vector<Case> cases = {
      {"exact mode on a new file, umask ignored",
       std::nullopt,
       [](auto& p) { return atomic_file::write_with_mode(p, "x", 0620); },
       0620},
      {"exact mode replaces a looser one",
       0644,
       [](auto& p) { return atomic_file::write_with_mode(p, "x", 0600); },
       0600},
      {"keeping: the existing mode stays",
       0640,
       [](auto& p) { return atomic_file::write_keeping_mode(p, "x", 0600); },
       0640},
      {"keeping: a new file gets the given mode",
       std::nullopt,
       [](auto& p) { return atomic_file::write_keeping_mode(p, "x", 0600); },
       0600},
      {"plain write keeps the existing mode", 0604, [](auto& p) { return atomic_file::write(p, "x"); }, 0604},
      {"a whole-file write keeps the existing mode",
       0604,
       [](auto& p) { return atomic_file::write(p, "x", atomic_file::Durability::whole_file); },
       0604},
      {"an unflushed write gets the exact mode",
       0644,
       [](auto& p) { return atomic_file::write_with_mode(p, "x", 0600, atomic_file::Durability::unflushed); },
       0600},
      {"plain write of a new file follows the umask",
       std::nullopt,
       [](auto& p) { return atomic_file::write(p, "x"); },
       0644},
  };
  for (const auto& c : cases) {
    kavo_test::TempDir dir;
    auto path = dir / "file";
    if (c.existing) {
      kavo_test::write_file(path, "old");
      ::chmod(path.c_str(), *c.existing);
    }
    auto written = c.write(path);
    ASSERT_TRUE(written) << c.name << ": " << written.error();
    EXPECT_EQ(kavo_test::mode_of(path), c.expected) << c.name;
    EXPECT_EQ(kavo_test::read_file(path), "x") << c.name;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"file"}) << c.name << ": a temporary file was left";
  }
}

TEST(AtomicFile, CreatesMissingParentsOnlyWhenAsked) {
  kavo_test::TempDir dir;
  auto path = dir / "a" / "b" / "file.json";
  // Both "a" and "a/b" are missing. The temporary file belongs in the target's own folder, so the
  // write already fails when it tries to make it.
  auto plain = atomic_file::write_with_mode(path, "{}", 0600);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "could not create a temporary file for " + path.string() + ": No such file or directory");

  ASSERT_TRUE(atomic_file::write_creating_parent_with_mode(path, "{}", 0600));
  EXPECT_EQ(kavo_test::read_file(path), "{}");
  EXPECT_EQ(kavo_test::mode_of(path), 0600u);
}

// Going past the size limit raises SIGXFSZ, which ends the process by default. With the signal
// ignored the write call fails with EFBIG instead, and that gives the "File too large" below.
TEST(AtomicFile, AFailedWriteLeavesTheOldFile) {
  kavo_test::TempDir dir;
  auto path = dir / "settings.json";
  kavo_test::write_file(path, "old contents");

  // The file system refuses the bytes half-way (a full disk behaves the same).
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so it can be raised again without privileges. The first 4096
  // of the 65536 bytes fit, so the failure comes after a part was written.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto written = atomic_file::write(path, std::string(65536, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  // The limit and the handler are back in place before the first ASSERT, which returns from the
  // test on failure and would otherwise leave them changed for later tests.
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "could not write " + path.string() + ": File too large");
  EXPECT_EQ(kavo_test::read_file(path), "old contents");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicFile, ARenameOntoAFolderFailsAndLeavesIt) {
  kavo_test::TempDir dir;
  auto path = dir / "target";
  std::filesystem::create_directory(path);
  kavo_test::write_file(path / "inside", "kept");

  auto written = atomic_file::write_with_mode(path, "bytes", 0644);
  ASSERT_FALSE(written);
  // Compares only the start of the message, up to the system's reason. The checks after it show
  // that the folder was neither emptied nor replaced.
  EXPECT_EQ(written.error().rfind("could not replace " + path.string() + ": ", 0), 0u) << written.error();
  EXPECT_EQ(kavo_test::read_file(path / "inside"), "kept");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"target"});
}

TEST(AtomicFile, AConcurrentReaderNeverSeesAPartialFile) {
  kavo_test::TempDir dir;
  auto path = dir / "shared.json";
  // Same length, different letter: a mixture, a shortened file or an empty one equals neither
  // text, so the reader counts it as torn.
  const std::string first(256 * 1024, 'a');
  const std::string second(256 * 1024, 'b');
  // Written before the thread starts, so that the reader finds a complete file from its first read
  // on.
  ASSERT_TRUE(atomic_file::write(path, first));

  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      auto written = atomic_file::write(path, i % 2 == 0 ? second : first);
      if (!written) {
        ADD_FAILURE() << written.error();
        break;
      }
    }
    // Reached after a failed write as well, since that only breaks out of the loop. Without it the
    // reading loop below would never end.
    done = true;
  });
  int reads = 0;
  int torn = 0;
  while (!done) {
    auto seen = kavo_test::read_file(path);
    ++reads;
    if (seen != first && seen != second) {
      ++torn;
    }
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // If the writer finished before the first read, `torn` would be 0 with nothing checked; this
  // makes such a run fail.
  EXPECT_GT(reads, 0);
}

TEST(AtomicFile, WritesThroughASymbolicLinkAndKeepsIt) {
  kavo_test::ScopedUmask umask(022);
  struct Case {
    std::string name;
    // Where the link points, relative to the folder that holds the link
    // ("@" names the folder of dotfiles by its absolute path).
    std::vector<std::string> chain;
    bool target_exists;
  };
  std::vector<Case> cases = {
      {"absolute link", {"@/settings.json"}, true},
      {"relative link", {"../dotfiles/settings.json"}, true},
      {"link to a link", {"@/middle.json", "settings.json"}, true},
      {"link to a file not made yet", {"@/settings.json"}, false},
  };
  for (const auto& c : cases) {
    kavo_test::TempDir dir;
    auto config = dir / "config";
    auto dotfiles = dir / "dotfiles";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(dotfiles);
    auto target = dotfiles / "settings.json";
    if (c.target_exists) {
      kavo_test::write_file(target, "old");
      ::chmod(target.c_str(), 0640);
    }
    // "@/middle.json" becomes the absolute path of middle.json in `dotfiles`. Other texts stay
    // relative, and the system resolves those from the folder that holds the link.
    auto resolve = [&](const std::string& to) {
      return to.starts_with("@") ? std::filesystem::path(dotfiles.string() + to.substr(1)) : std::filesystem::path(to);
    };
    auto link = config / "settings.json";
    std::filesystem::create_symlink(resolve(c.chain[0]), link);
    // Only the link to a link has a second step: config/settings.json leads to
    // dotfiles/middle.json, which leads to "settings.json" beside it. Resolving that last name
    // from `config` would lead back to the first link.
    if (c.chain.size() == 2) {
      std::filesystem::create_symlink(resolve(c.chain[1]), dotfiles / "middle.json");
    }

    auto written = atomic_file::write(link, "new");
    ASSERT_TRUE(written) << c.name << ": " << written.error();
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name << ": the link was replaced";
    // The link's own text must be unchanged, so a link that was made anew with another path to the
    // same file would fail.
    EXPECT_EQ(std::filesystem::read_symlink(link), resolve(c.chain[0])) << c.name;
    EXPECT_EQ(kavo_test::read_file(target), "new") << c.name;
    // An existing target keeps its 0640; one made through the link gets 0666 less the umask 022,
    // so 0644.
    EXPECT_EQ(kavo_test::mode_of(target), c.target_exists ? 0640u : 0644u) << c.name;
    EXPECT_EQ(entries(config), std::vector<std::string>{"settings.json"}) << c.name;
    auto expected_dotfiles = c.chain.size() == 2 ? std::vector<std::string>{"middle.json", "settings.json"}
                                                 : std::vector<std::string>{"settings.json"};
    // Both folders are listed, because a temporary could be left beside the link or beside the
    // file it leads to.
    EXPECT_EQ(entries(dotfiles), expected_dotfiles) << c.name << ": a temporary file was left";
  }
}

TEST(AtomicFile, ALoopOfLinksIsAnError) {
  kavo_test::TempDir dir;
  std::filesystem::create_symlink(dir / "b", dir / "a");
  std::filesystem::create_symlink(dir / "a", dir / "b");
  // Each link names the other, so following them has no end. The write has to give up with an
  // error and must not replace a link by a file.
  auto written = atomic_file::write(dir / "a", "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "could not write " + (dir / "a").string() + ": Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a"));
}

TEST(AtomicFile, ReplacesOnlyAMissingOrRegularFileAndNamesWhatItLeaves) {
  struct Case {
    std::string name;
    // Makes what stands at the path (and what it links to) in the folder.
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& path)> place;
    std::string reason;
  };
  // An ASSERT in a lambda returns from the lambda only. A pipe that could not be made is recorded
  // as a failure, but the case still goes on.
  auto fifo = [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; };
  const std::vector<Case> cases = {
      {"a pipe", [&](auto&, auto& path) { fifo(path); }, "it is a pipe, not a file"},
      {"a link to a pipe",
       [&](auto& folder, auto& path) {
         fifo(folder / "pipe");
         std::filesystem::create_symlink(folder / "pipe", path);
       },
       "it is a pipe, not a file"},
      {"a relative link to a link to a pipe",
       [&](auto& folder, auto& path) {
         fifo(folder / "pipe");
         // Both links are relative and are resolved from this folder: the path leads to "middle",
         // and that leads to "pipe". Looking at the first link alone would not find the pipe.
         std::filesystem::create_symlink("pipe", folder / "middle");
         std::filesystem::create_symlink("middle", path);
       },
       "it is a pipe, not a file"},
      {"a link to a folder",
       [](auto& folder, auto& path) {
         std::filesystem::create_directory(folder / "inside");
         std::filesystem::create_symlink(folder / "inside", path);
       },
       "it is a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::TempDir dir;
    const auto path = dir / "display-snapshot.json";
    c.place(dir.path(), path);
    const auto before = entries(dir.path());
    const auto link =
        std::filesystem::is_symlink(path) ? std::optional(std::filesystem::read_symlink(path)) : std::nullopt;
    // status follows links, so this is the kind of what stands at the end of the chain. The kind
    // is compared and not the contents, since opening a pipe for reading can wait for a writer
    // without end.
    const auto kind = std::filesystem::status(path).type();

    auto written = atomic_file::write(path, "{}");
    ASSERT_FALSE(written);
    // The message names the path that was asked for, also when the pipe or folder stands behind a
    // link.
    EXPECT_EQ(written.error(), "could not replace " + path.string() + ": " + c.reason);
    EXPECT_EQ(entries(dir.path()), before) << "no temporary file is left";
    EXPECT_EQ(std::filesystem::status(path).type(), kind);
    if (link) {
      EXPECT_EQ(std::filesystem::read_symlink(path), *link);
    }
  }
}

TEST(AtomicFile, RefusesMoreThanTheReadersTakeAndKeepsTheOldFile) {
  kavo_test::TempDir dir;
  const auto path = dir / "settings.json";
  kavo_test::write_file(path, "old contents");

  // One byte over the limit of 16 MiB, 16777216 bytes. The write is refused because the program
  // could not load such a file again.
  auto refused = atomic_file::write(path, std::string(stored_file::max_size + 1, 'x'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "could not write " + path.string() + ": it is larger than 16 MiB, more than can be read back");
  EXPECT_EQ(kavo_test::read_file(path), "old contents");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.json"});

  // What a reader still takes is written.
  ASSERT_TRUE(atomic_file::write(path, std::string(stored_file::max_size, 'y')));
  EXPECT_EQ(std::filesystem::file_size(path), stored_file::max_size);
  // Reader and writer have to agree at exactly max_size: if the reader refused this size, a
  // successful save would be lost at the next load.
  EXPECT_TRUE(stored_file::read(path).has_value());
}

TEST(AtomicFile, FoldersMadeForAFileAreOwnerOnlyUnlessAskedOtherwise) {
  kavo_test::ScopedUmask umask(022);
  kavo_test::TempDir dir;
  auto vault = dir / "kavo" / "accounts" / "vault.json";
  // "kavo" and "accounts" are both missing and no folder mode is passed, so each made folder, not
  // just the innermost, must get the owner-only default.
  ASSERT_TRUE(atomic_file::write_creating_parent_with_mode(vault, "{}", 0600));
  EXPECT_EQ(kavo_test::mode_of(dir / "kavo"), 0700u);
  EXPECT_EQ(kavo_test::mode_of(dir / "kavo" / "accounts"), 0700u);
  EXPECT_EQ(kavo_test::mode_of(vault), 0600u);

  // "kavo" stands since the first write, so only "shared" and "public" are made here, with the
  // 0755 passed last. The umask 022 takes nothing from 0755.
  auto shared = dir / "kavo" / "shared" / "public" / "list.json";
  ASSERT_TRUE(atomic_file::write_creating_parent_with_mode(shared, "[]", 0644, 0755));
  EXPECT_EQ(kavo_test::mode_of(dir / "kavo" / "shared"), 0755u);
  EXPECT_EQ(kavo_test::mode_of(dir / "kavo" / "shared" / "public"), 0755u);
  EXPECT_EQ(kavo_test::mode_of(dir / "kavo"), 0700u) << "a folder that exists is left as it is";
}

// A killed writer's temporary file goes with the next write of the target,
// or when it is asked for (as the program starts); one a writer still holds
// stays, and so does every other file.
TEST(AtomicFile, TemporariesThatNobodyHoldsAreRemovedByTheNextWriteOrWhenAsked) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> clean;
    std::vector<std::string> left;
  };
  // The names left are in sorted order. The target is among them only after a write, since asking
  // for the clean-up does not create it.
  const std::vector<Case> cases = {
      {"by the next write",
       [](const std::filesystem::path& target) { ASSERT_TRUE(atomic_file::write(target, "new").has_value()); },
       {".device.json.tmp-other", ".settings.json.bak", ".settings.json.tmp-running01", "settings.json"}},
      {"when asked",
       atomic_file::remove_stale_temporaries,
       {".device.json.tmp-other", ".settings.json.bak", ".settings.json.tmp-running01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::TempDir dir;
    const auto target = dir / "settings.json";
    for (const char* name : {".settings.json.tmp-killed0001",
                             ".settings.json.tmp-killed0002",
                             ".device.json.tmp-other",
                             ".settings.json.bak"}) {
      std::ofstream(dir / name) << "left";
    }
    // A writer that is still at work holds its temporary file locked.
    const auto running = dir / ".settings.json.tmp-running01";
    std::ofstream(running) << "half";
    int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the opened file and not to the process, so the clean-up, which has to
    // open the file itself, meets this lock as it would meet another program's.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Counts the two killed ones and the running one: held temporaries are listed too. The .bak
    // file and the temporary of device.json belong to something else.
    EXPECT_EQ(atomic_file::temporaries_of(target).size(), 3U);

    c.clean(target);
    EXPECT_EQ(entries(dir.path()), c.left);
    // Must be checked before the descriptor is closed, because closing it gives up the lock and
    // would make this file a leftover like the others.
    EXPECT_EQ(atomic_file::temporaries_of(target), std::vector<std::filesystem::path>{running});
    ::close(held);
  }
}

TEST(AtomicFile, WritersAtTheSameTimeNeverRemoveEachOthersTemporaries) {
  kavo_test::TempDir dir;
  const auto target = dir / "device.json";
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  // Four threads with 50 writes each give 200 replacements of one target. Every write also clears
  // that target's leftovers, so a temporary not yet locked by its writer could be taken for one,
  // and that writer would fail.
  for (int w = 0; w < 4; ++w) {
    // `w` is copied because the loop changes it while the threads run; the counter and the path
    // are shared by reference and outlive the threads, which are joined below.
    writers.emplace_back([&, w] {
      for (int i = 0; i < 50; ++i) {
        if (!atomic_file::write(target, std::string(100 + w, 'x'))) {
          failures += 1;
        }
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  EXPECT_EQ(failures.load(), 0);
  // The last write to finish may not leave its own temporary or another writer's, so the target
  // stands alone.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"device.json"});
}
