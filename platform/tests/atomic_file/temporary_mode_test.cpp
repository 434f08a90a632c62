// What another local user could see of a write in progress. The test binary
// stands in for fchmod, the call that gives the temporary file its final
// mode: at that moment every byte is written, so the mode the file had until
// then is the one it was written under.

#include <atomic_file/atomic_file.hpp>

#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Seen {
  std::string file;
  mode_t mode_while_written;
  mode_t mode_given;
  std::string target_then;
};

std::mutex seen_mutex;
std::vector<Seen> seen;
std::optional<std::filesystem::path> watched_target;

std::string name_of(int fd) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

} // namespace

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  struct stat before {};
  if (::fstat(fd, &before) == 0) {
    std::lock_guard lock(seen_mutex);
    if (watched_target) {
      std::error_code ec;
      auto then = std::filesystem::exists(*watched_target, ec) ? kavo_test::read_file(*watched_target) : "";
      seen.push_back(Seen{name_of(fd), before.st_mode & 07777, mode, then});
    }
  }
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

namespace {

TEST(AtomicFileTemporary, IsOwnerOnlyUntilEveryByteIsWritten) {
  // With no umask, a temporary file made with the final mode would show it.
  kavo_test::ScopedUmask umask(0);
  struct Case {
    std::string name;
    std::optional<mode_t> existing;
    std::function<atomic_file::Result(const std::filesystem::path&)> write;
    mode_t final_mode;
  };
  const std::string secret(64 * 1024, 's');
  std::vector<Case> cases = {
      {"an owner-only secret",
       std::nullopt,
       [&](auto& p) { return atomic_file::write_with_mode(p, secret, 0600); },
       0600},
      {"a secret replacing a shared file",
       0644,
       [&](auto& p) { return atomic_file::write_with_mode(p, secret, 0600); },
       0600},
      {"a file keeping a shared mode",
       0664,
       [&](auto& p) { return atomic_file::write_keeping_mode(p, secret, 0600); },
       0664},
      {"a new file of 0666 less no umask", std::nullopt, [&](auto& p) { return atomic_file::write(p, secret); }, 0666},
  };
  for (const auto& c : cases) {
    kavo_test::TempDir dir;
    auto path = dir / "vault.json";
    if (c.existing) {
      kavo_test::write_file(path, "old");
      ::chmod(path.c_str(), *c.existing);
    }
    {
      std::lock_guard lock(seen_mutex);
      seen.clear();
      watched_target = path;
    }
    auto written = c.write(path);
    std::vector<Seen> calls;
    {
      std::lock_guard lock(seen_mutex);
      calls = seen;
      watched_target.reset();
    }
    ASSERT_TRUE(written) << c.name << ": " << written.error();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_NE(calls[0].file, path.string()) << c.name << ": the mode was set on the target, not a temporary file";
    EXPECT_EQ(std::filesystem::path(calls[0].file).parent_path(), dir.path()) << c.name;
    EXPECT_EQ(calls[0].mode_while_written & 077, 0u) << c.name << ": others could open the temporary file";
    EXPECT_EQ(calls[0].mode_given, c.final_mode) << c.name;
    EXPECT_EQ(calls[0].target_then, c.existing ? "old" : "") << c.name << ": the mode came after the rename";
    struct stat final_stat {};
    ::stat(path.c_str(), &final_stat);
    EXPECT_EQ(final_stat.st_mode & 07777, c.final_mode) << c.name;
    EXPECT_EQ(kavo_test::read_file(path), secret) << c.name;
  }
}

} // namespace
