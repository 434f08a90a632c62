#include "faults/unreadable_file.hpp"

#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace settings {
namespace {

// The files named so far, each as it was when it was named. Pages are built
// and dropped while the program runs, so only the process outlives them.
class WarnedFiles {
public:
  // Whether the file as it is now has not been named yet; it counts as named
  // from here on.
  bool first_time(const std::filesystem::path& path) {
    auto stamp = stored_file::stamp_of(path);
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
  std::map<std::filesystem::path, std::optional<stored_file::Stamp>> named;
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
