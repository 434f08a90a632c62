#pragma once
// Whole reads of the small files the program and the device keep: a regular
// file (after symbolic links) of at most `max_size` bytes. A folder, a FIFO,
// a device node or a larger file is refused with a message naming the file,
// and opening never blocks (a FIFO without a writer would hang the reader).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stored_file {

inline constexpr std::size_t max_size = 16 * 1024 * 1024;

struct ReadError {
  // The file does not exist (or a folder on its path does not).
  bool missing = false;
  // It is a regular file larger than the limit.
  bool too_large = false;
  // The errno of a refused open or read; 0 for a refusal of this reader.
  int error = 0;
  // "could not read <path>: <reason>".
  std::string message;
};

using ReadResult = std::expected<std::string, ReadError>;

ReadResult read(const std::filesystem::path& path, std::size_t limit = max_size);

// Why a file of this kind is not read ("it is a pipe, not a file"); writers
// that refuse to replace it give the same reason.
std::string_view not_a_file_reason(mode_t mode);

// Why a file over the limit is not read ("it is larger than 16 MiB").
std::string too_large_reason(std::size_t limit = max_size);

// What tells one state of a file from the next, after symbolic links: a
// file replaced, grown, written or changed in its mode stamps differently.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const Stamp&) const = default;
};

// None when the file cannot be looked at, which is a state of its own.
std::optional<Stamp> stamp_of(const std::filesystem::path& path);

// As `read`, into `text`, whose storage serves read after read.
std::expected<void, ReadError>
read_into(const std::filesystem::path& path, std::string& text, std::size_t limit = max_size);

} // namespace stored_file
