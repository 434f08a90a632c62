#include "faults/unreadable_file.hpp"

#include <logging/log.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace settings {
namespace {

// What tells one state of a file from the next; none when it cannot be
// looked at, which is a state of its own.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

std::int64_t ns_of(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileStamp{info.st_dev, info.st_ino, info.st_mode, info.st_size, ns_of(info.st_mtim), ns_of(info.st_ctim)};
}

// The files named so far, each as it was when it was named. Pages are built
// and dropped while the program runs, so only the process outlives them.
class WarnedFiles {
public:
  // Whether the file as it is now has not been named yet; it counts as named
  // from here on.
  bool first_time(const std::filesystem::path& path) {
    auto stamp = stamp_of(path);
    std::lock_guard guard(lock);
    auto [found, added] = named.try_emplace(path.lexically_normal(), stamp);
    if (added) {
      return true;
    }
    if (found->second == stamp) {
      return false;
    }
    found->second = stamp;
    return true;
  }

private:
  std::mutex lock;
  std::map<std::filesystem::path, std::optional<FileStamp>> named;
};

// Never destroyed, so a worker may still warn while the process exits.
WarnedFiles& warned_files() {
  static auto& files = *new WarnedFiles;
  return files;
}

} // namespace

void warn_unreadable_file(std::string_view module, const std::filesystem::path& path, std::string_view reason) {
  if (!warned_files().first_time(path)) {
    return;
  }
  logging::warn(module, unreadable_file_warning, {{"path", path.string()}, {"error", std::string(reason)}});
}

} // namespace settings
