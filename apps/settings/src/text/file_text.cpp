#include "text/file_text.hpp"

#include "text/unicode_text.hpp"

#include <stored_file/stored_file.hpp>

namespace settings {

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto text = stored_file::read(path);
  if (!text || decode_utf8_lossy(*text) != *text) {
    return std::nullopt;
  }
  return std::move(*text);
}

} // namespace settings
