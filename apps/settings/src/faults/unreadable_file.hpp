#pragma once
// The one warning of a page that found a stored file it cannot use (damaged,
// or not a small regular file) and shows what it shows without it.

#include <filesystem>
#include <string_view>

namespace settings {

// Fields "path" and "error".
inline constexpr std::string_view unreadable_file_warning =
    "a stored file could not be used; the page goes on without it";

// Warns once per file and change: every page and every later sync that reads
// the same damaged file again stays silent, and a file that changed (another
// inode, size, mode or time) and is still unusable is named again.
void warn_unreadable_file(std::string_view module, const std::filesystem::path& path, std::string_view reason);

} // namespace settings
