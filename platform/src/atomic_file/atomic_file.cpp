#include <atomic_file/atomic_file.hpp>

#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

namespace atomic_file {
namespace {

using text_forms::errno_text;

constexpr std::string_view log_target = "kavo::atomic_file";
constexpr std::string_view log_module = "atomic_file";

// Only the owner can open the temporary file while the bytes go in.
constexpr mode_t temporary_mode = 0600;
// As the kernel counts symbolic links in one path before giving up (ELOOP).
constexpr int max_link_hops = 40;
constexpr mode_t assumed_umask = 022;

// The mode of the written file: the one it replaces, an exact one, or what
// the umask leaves of 0666.
struct ModeChoice {
  std::optional<mode_t> exact;
  bool keep_existing = false;
};

// Who sees the steps of every write, and the test seam's folder flush;
// shared by every thread that writes.
struct Seams {
  std::mutex lock;
  StepSeen listener;
  StepSeen observer;
  std::function<int(const std::filesystem::path&)> folder_flush_error;
};

Seams& seams() {
  static auto& instance = *new Seams;
  return instance;
}

void observe(Step step, const std::filesystem::path& target) {
  auto& shared = seams();
  StepSeen listener;
  StepSeen observer;
  {
    std::lock_guard guard(shared.lock);
    listener = shared.listener;
    observer = shared.observer;
  }
  for (const auto* seen : {&listener, &observer}) {
    if (*seen) {
      (*seen)(step, target);
    }
  }
}

// The error the test seam puts in place of the folder's flush; 0 for none.
int injected_folder_flush_error(const std::filesystem::path& target) {
  std::function<int(const std::filesystem::path&)> error;
  {
    auto& shared = seams();
    std::lock_guard guard(shared.lock);
    error = shared.folder_flush_error;
  }
  return error ? error(target) : 0;
}

std::unexpected<std::string> failure(std::string_view what, const std::filesystem::path& path, int error) {
  return std::unexpected(std::string(what) + " " + path.string() + ": " + errno_text(error));
}

// The umask as /proc tells it; setting the umask to learn it would race with
// other threads creating files.
mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      try {
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
      } catch (const std::exception&) {
        break;
      }
    }
  }
  return assumed_umask;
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

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// The file a write replaces: the path itself, or the end of its chain of
// symbolic links, which need not exist yet. Resolved once, so the mode, the
// temporary file and the rename all concern the same file.
std::expected<std::filesystem::path, std::string> written_file(const std::filesystem::path& requested) {
  auto current = requested;
  for (int hop = 0; hop < max_link_hops; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec)) || ec) {
      return current;
    }
    auto target = std::filesystem::read_symlink(current, ec);
    if (ec) {
      return std::unexpected("could not follow the link " + current.string() + ": " + ec.message());
    }
    current = target.is_absolute() ? target : folder_of(current) / target;
  }
  return failure("could not write", requested, ELOOP);
}

// Only a regular file is replaced: a pipe, a device node or a folder that
// stands where the file belongs is someone else's and stays as it is.
Result check_replaceable(const std::filesystem::path& target, const std::filesystem::path& requested) {
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    return std::unexpected("could not replace " + requested.string() + ": " +
                           std::string(stored_file::not_a_file_reason(existing.st_mode)));
  }
  return {};
}

// A file the readers would refuse is not written: the program would then
// stop reading its own file.
Result check_size(std::string_view bytes, const std::filesystem::path& requested) {
  if (bytes.size() > stored_file::max_size) {
    return std::unexpected("could not write " + requested.string() + ": " + stored_file::too_large_reason() +
                           ", more than can be read back");
  }
  return {};
}

// A temporary file is locked by its writer until it is renamed; one that
// nobody holds was left by a writer that died (a kill, a power cut), and the
// next write of the same target removes it.
struct TempFile {
  int fd = -1;
  // Holds the lock until the rename, after `fd` is closed.
  int lock_fd = -1;
  std::filesystem::path path;
};

std::string temporary_prefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".tmp-";
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the open file (a cleaner may have removed it
// between its creation and its lock).
bool still_named(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

// The temporary files of earlier writes of the target.
std::vector<std::filesystem::path> temporaries_beside(const std::filesystem::path& target) {
  const std::string prefix = temporary_prefix(target);
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder_of(target), ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (entries->path().filename().string().starts_with(prefix)) {
      found.push_back(entries->path());
    }
  }
  return found;
}

// Removes the temporary files of earlier writes of the target that no
// writer holds any more; a file that is not this user's is left alone.
void remove_stale_temporaries_of(const std::filesystem::path& target) {
  for (const auto& path : temporaries_beside(target)) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat opened {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        opened.st_uid == ::geteuid() && still_named(fd, path)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

std::expected<TempFile, std::string> create_temp(const std::filesystem::path& target,
                                                 const std::filesystem::path& requested) {
  remove_stale_temporaries_of(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto path = folder_of(target) / (temporary_prefix(target) + random_suffix());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, temporary_mode);
    if (fd < 0) {
      if (errno != EEXIST) {
        return failure("could not create a temporary file for", requested, errno);
      }
      continue;
    }
    int lock_fd = ::dup(fd);
    while (lock_fd >= 0 && ::flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (lock_fd >= 0 && still_named(fd, path)) {
      return TempFile{fd, lock_fd, path};
    }
    // Taken for a stale one by another writer before the lock: try a new name.
    if (lock_fd >= 0) {
      ::close(lock_fd);
    }
    ::close(fd);
  }
  return failure("could not create a temporary file for", requested, EEXIST);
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

// The errno of flushing the folder that holds the target; 0 when it was
// flushed.
int flush_folder(const std::filesystem::path& target) {
  int fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// The rename is durable only once the folder's entry is on disk too.
Result sync_folder(const std::filesystem::path& target, const std::filesystem::path& requested) {
  int error = injected_folder_flush_error(requested);
  if (error == 0) {
    error = flush_folder(target);
  }
  // A file system that cannot flush a folder keeps nothing more to flush.
  if (error == 0 || error == EINVAL || error == EROFS) {
    return {};
  }
  logging::warn_target(
      log_target, log_module, folder_not_flushed_warning, {{"path", requested.string()}, {"error", errno_text(error)}});
  return failure("could not flush the folder of", requested, error);
}

mode_t final_mode(const std::filesystem::path& target, const ModeChoice& choice) {
  if (choice.keep_existing) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      return existing.st_mode & 07777;
    }
  }
  return choice.exact.value_or(0666 & ~process_umask());
}

Result replace(const std::filesystem::path& requested,
               std::string_view bytes,
               const ModeChoice& choice,
               Durability durability) {
  auto target = written_file(requested);
  if (!target) {
    return std::unexpected(target.error());
  }
  if (auto replaceable = check_replaceable(*target, requested); !replaceable) {
    return replaceable;
  }
  if (auto fits = check_size(bytes, requested); !fits) {
    return fits;
  }
  const mode_t mode = final_mode(*target, choice);
  auto temp = create_temp(*target, requested);
  if (!temp) {
    return std::unexpected(temp.error());
  }
  auto release = [&] {
    if (temp->lock_fd >= 0) {
      ::close(std::exchange(temp->lock_fd, -1));
    }
  };
  auto abandon = [&](std::string message) {
    if (temp->fd >= 0) {
      ::close(temp->fd);
    }
    ::unlink(temp->path.c_str());
    release();
    return std::unexpected(std::move(message));
  };
  if (auto written = write_all(temp->fd, bytes); !written) {
    return abandon("could not write " + requested.string() + ": " + written.error());
  }
  // Every byte is in: only now may the file get a mode that lets others in.
  if (::fchmod(temp->fd, mode) != 0) {
    return abandon("could not set the mode of " + requested.string() + ": " + errno_text(errno));
  }
  if (durability != Durability::unflushed) {
    if (::fsync(temp->fd) != 0) {
      return abandon("could not flush " + requested.string() + ": " + errno_text(errno));
    }
    observe(Step::bytes_flushed, requested);
  }
  int fd = std::exchange(temp->fd, -1);
  if (::close(fd) != 0) {
    return abandon("could not write " + requested.string() + ": " + errno_text(errno));
  }
  if (::rename(temp->path.c_str(), target->c_str()) != 0) {
    return abandon("could not replace " + requested.string() + ": " + errno_text(errno));
  }
  release();
  observe(Step::renamed, requested);
  if (durability == Durability::new_file) {
    if (auto flushed = sync_folder(*target, requested); !flushed) {
      return flushed;
    }
    observe(Step::folder_flushed, requested);
  }
  return {};
}

} // namespace

Result check_writable(const std::filesystem::path& path, std::string_view bytes) {
  auto target = written_file(path);
  if (!target) {
    return std::unexpected(target.error());
  }
  if (auto replaceable = check_replaceable(*target, path); !replaceable) {
    return replaceable;
  }
  return check_size(bytes, path);
}

Result write(const std::filesystem::path& path, std::string_view bytes, Durability durability) {
  return replace(path, bytes, ModeChoice{std::nullopt, true}, durability);
}

Result write_with_mode(const std::filesystem::path& path, std::string_view bytes, mode_t mode, Durability durability) {
  return replace(path, bytes, ModeChoice{mode, false}, durability);
}

Result write_keeping_mode(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode) {
  return replace(path, bytes, ModeChoice{new_file_mode, true}, Durability::new_file);
}

Result write_creating_parent_with_mode(const std::filesystem::path& path,
                                       std::string_view bytes,
                                       mode_t mode,
                                       mode_t folder_mode) {
  if (auto made = create_folders(path.parent_path(), folder_mode); !made) {
    return made;
  }
  return write_with_mode(path, bytes, mode);
}

Result flush_folder_of(const std::filesystem::path& path) {
  auto target = written_file(path);
  if (!target) {
    return std::unexpected(target.error());
  }
  return sync_folder(*target, path);
}

std::vector<std::filesystem::path> temporaries_of(const std::filesystem::path& target) {
  auto written = written_file(target);
  return written ? temporaries_beside(*written) : std::vector<std::filesystem::path>{};
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  if (auto written = written_file(target)) {
    remove_stale_temporaries_of(*written);
  }
}

void set_step_listener(StepSeen listener) {
  auto& shared = seams();
  std::lock_guard guard(shared.lock);
  shared.listener = std::move(listener);
}

void set_step_observer(StepSeen observer) {
  auto& shared = seams();
  std::lock_guard guard(shared.lock);
  shared.observer = std::move(observer);
}

void set_folder_flush_error(std::function<int(const std::filesystem::path&)> error) {
  auto& shared = seams();
  std::lock_guard guard(shared.lock);
  shared.folder_flush_error = std::move(error);
}

} // namespace atomic_file
