#pragma once
// Small files read whole: the pages read the device's facts and records this
// way, and a file that cannot be read is a value, not an error.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Why a file that is not UTF-8 text is not used.
inline constexpr std::string_view not_utf8_reason = "it is not UTF-8 text";

// The file as UTF-8 text; none when it is missing, cannot be read or is not
// valid UTF-8. A file that is there but cannot be used (a folder, a pipe, a
// file over the readers' limit, bytes that are not UTF-8) is named in one
// warning of `module` at each read, and the page goes on without it.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path, std::string_view module);

} // namespace settings
