/*
 * Reads a whole regular file into memory up to the caller's byte limit, and takes a stamp of a
 * path's metadata. read is read_into with a string of its own. Failures are built on refused, to
 * which failed adds the errno value and too_large its flag, so a caller can tell an absent file
 * from one that was refused.
 */
#include <stored_file/stored_file.hpp>

#include <text_forms/errno_text.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace stored_file {
namespace {

constexpr std::size_t chunk_size = 16384;

std::unexpected<ReadError> refused(const std::filesystem::path& path, std::string_view reason) {
  return std::unexpected(ReadError{false, false, 0, "could not read " + path.string() + ": " + std::string(reason)});
}

std::unexpected<ReadError> failed(const std::filesystem::path& path, int error) {
  auto refusal = refused(path, text_forms::errno_text(error));
  // ENOTDIR means that an earlier part of the path is not a folder, so there can be no file at
  // that path either.
  refusal.error().missing = error == ENOENT || error == ENOTDIR;
  refusal.error().error = error;
  return refusal;
}

std::unexpected<ReadError> too_large(const std::filesystem::path& path, std::size_t limit) {
  auto error = refused(path, too_large_reason(limit));
  error.error().too_large = true;
  return error;
}

// Closes the descriptor on every way out of read_into. It cannot be copied, since two owners would
// close the same number twice.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  int get() const { return fd; }

private:
  int fd;
};

} // namespace

std::string_view not_a_file_reason(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "it is a folder, not a file";
  }
  if (S_ISFIFO(mode)) {
    return "it is a pipe, not a file";
  }
  return "it is not a regular file";
}

std::string too_large_reason(std::size_t limit) {
  constexpr std::size_t mib = 1024 * 1024;
  // 2097152 gives "2 MiB", while 1500000 is no whole number of MiB and is given in bytes.
  if (limit % mib == 0) {
    return "it is larger than " + std::to_string(limit / mib) + " MiB";
  }
  return "it is larger than " + std::to_string(limit) + " bytes";
}

// `text` keeps its old content if the file is refused before reading starts. If a read fails
// midway, it holds the part read so far.
std::expected<void, ReadError> read_into(const std::filesystem::path& path, std::string& text, std::size_t limit) {
  // Non-blocking, so a FIFO opens at once and is refused by the check below.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    return failed(path, errno);
  }
  struct stat info {};
  // Asks the open descriptor and not the path, so the checks apply to the very file that is read
  // even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) {
    return failed(path, errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return refused(path, not_a_file_reason(info.st_mode));
  }
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) {
    return too_large(path, limit);
  }
  text.clear();
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[chunk_size];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (count < 0) {
      return failed(path, errno);
    }
    if (count == 0) {
      return {};
    }
    // The file may grow while it is read.
    if (text.size() + static_cast<std::size_t>(count) > limit) {
      text.clear();
      return too_large(path, limit);
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

ReadResult read(const std::filesystem::path& path, std::size_t limit) {
  std::string text;
  if (auto done = read_into(path, text, limit); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return text;
}

// stat follows symbolic links, so the stamp describes the target. Any failure gives no stamp, not
// just an absent file.
std::optional<Stamp> stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  // Joins seconds and nanoseconds into one number: 2 s and 5 ns give 2000000005.
  const auto ns_of = [](const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return Stamp{info.st_dev, info.st_ino, info.st_mode, info.st_size, ns_of(info.st_mtim), ns_of(info.st_ctim)};
}

} // namespace stored_file
