#include <atomic_file/atomic_file.hpp>

#include <stored_file/stored_file.hpp>

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

namespace atomic_file {
namespace {

constexpr mode_t fallback_mode = 0600;
constexpr int max_attempts = 100;

std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
}

} // namespace

std::expected<std::filesystem::path, std::string> keep_unparsable(const std::filesystem::path& path,
                                                                  std::string_view bytes) {
  auto base = path;
  base += ".invalid-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  struct stat original {};
  const mode_t mode = ::stat(path.c_str(), &original) == 0 ? original.st_mode & 07777 : fallback_mode;
  for (int attempt = 1; attempt <= max_attempts; ++attempt) {
    auto kept = base;
    if (attempt > 1) {
      kept += "-" + std::to_string(attempt);
    }
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) {
      // The same document kept a moment ago is not kept twice; another one
      // kept within the same second keeps its name and this one takes the next.
      if (read_bytes(kept) == bytes) {
        return kept;
      }
      continue;
    }
    if (auto written = write_with_mode(kept, bytes, mode); !written) {
      return std::unexpected("could not keep a copy of " + path.string() + ": " + written.error());
    }
    return kept;
  }
  return std::unexpected("could not keep a copy of " + path.string() + ": " + base.string() +
                         " and the names after it are taken");
}

} // namespace atomic_file
