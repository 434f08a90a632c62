#pragma once
// The one warning of a page that found a stored file it cannot use (damaged,
// or not a small regular file) and shows what it shows without it.

#include <filesystem>
#include <string_view>

namespace settings {

// Fields "path" and "error".
inline constexpr std::string_view unreadable_file_warning =
    "a stored file could not be used; the page goes on without it";

void warn_unreadable_file(std::string_view module, const std::filesystem::path& path, std::string_view reason);

} // namespace settings
