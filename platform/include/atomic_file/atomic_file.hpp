#pragma once
// Whole-file writes that a reader never sees half done: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over
// the target. On any failure the old file stays as it was and the temporary
// file is removed.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace atomic_file {

using Result = std::expected<void, std::string>;

// Keeps the mode of the file it replaces; a new file gets 0666 less the umask.
Result write(const std::filesystem::path& path, std::string_view bytes);

// The file gets exactly `mode` (the umask does not apply), whatever it had.
Result write_with_mode(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Keeps the mode of the file it replaces; a new file gets exactly `new_file_mode`.
Result write_keeping_mode(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode);

// As `write_with_mode`, creating the missing parent folders first.
Result write_creating_parent_with_mode(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

} // namespace atomic_file
