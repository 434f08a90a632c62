#pragma once
// Small files read whole: the pages read the device's facts and records this
// way, and a file that cannot be read is a value, not an error.

#include <filesystem>
#include <optional>
#include <string>

namespace settings {

// The file as UTF-8 text; none when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

} // namespace settings
