#include <atomic_file/atomic_file.hpp>

#include <text_forms/errno_text.hpp>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

namespace atomic_file {
namespace {

// The mode of a new file: exactly this, or what the umask leaves of 0666.
struct ModeChoice {
  std::optional<mode_t> exact;
  bool keep_existing = false;
};

using text_forms::errno_text;

std::unexpected<std::string> failure(std::string_view what, const std::filesystem::path& path, int error) {
  return std::unexpected(std::string(what) + " " + path.string() + ": " + errno_text(error));
}

std::string random_suffix() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
    value = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::time(nullptr)) ^
            reinterpret_cast<std::uintptr_t>(&value);
  }
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) {
    suffix += digits[value % 36];
    value /= 36;
  }
  return suffix;
}

struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};

std::expected<TempFile, std::string> create_temp(const std::filesystem::path& target) {
  auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto path = dir / ("." + target.filename().string() + ".tmp-" + random_suffix());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      return TempFile{fd, path};
    }
    if (errno != EEXIST) {
      return failure("could not create a temporary file for", target, errno);
    }
  }
  return failure("could not create a temporary file for", target, EEXIST);
}

Result write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(errno_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The rename is durable only once the folder's entry is on disk too.
void sync_folder(const std::filesystem::path& target) {
  auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::optional<mode_t> chosen_mode(const std::filesystem::path& path, const ModeChoice& choice) {
  if (choice.keep_existing) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      return existing.st_mode & 07777;
    }
  }
  return choice.exact;
}

Result replace(const std::filesystem::path& path, std::string_view bytes, const ModeChoice& choice) {
  auto mode = chosen_mode(path, choice);
  auto temp = create_temp(path);
  if (!temp) {
    return std::unexpected(temp.error());
  }
  auto abandon = [&](std::string message) {
    if (temp->fd >= 0) {
      ::close(temp->fd);
    }
    ::unlink(temp->path.c_str());
    return std::unexpected(std::move(message));
  };
  if (mode && ::fchmod(temp->fd, *mode) != 0) {
    return abandon("could not set the mode of " + path.string() + ": " + errno_text(errno));
  }
  if (auto written = write_all(temp->fd, bytes); !written) {
    return abandon("could not write " + path.string() + ": " + written.error());
  }
  if (::fsync(temp->fd) != 0) {
    return abandon("could not flush " + path.string() + ": " + errno_text(errno));
  }
  int fd = std::exchange(temp->fd, -1);
  if (::close(fd) != 0) {
    return abandon("could not write " + path.string() + ": " + errno_text(errno));
  }
  if (::rename(temp->path.c_str(), path.c_str()) != 0) {
    return abandon("could not replace " + path.string() + ": " + errno_text(errno));
  }
  sync_folder(path);
  return {};
}

} // namespace

Result write(const std::filesystem::path& path, std::string_view bytes) {
  return replace(path, bytes, ModeChoice{std::nullopt, true});
}

Result write_with_mode(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  return replace(path, bytes, ModeChoice{mode, false});
}

Result write_keeping_mode(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode) {
  return replace(path, bytes, ModeChoice{new_file_mode, true});
}

Result write_creating_parent_with_mode(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  if (auto parent = path.parent_path(); !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      return std::unexpected("could not create the folder " + parent.string() + ": " + ec.message());
    }
  }
  return write_with_mode(path, bytes, mode);
}

} // namespace atomic_file
