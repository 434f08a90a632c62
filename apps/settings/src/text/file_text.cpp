#include "text/file_text.hpp"

#include "text/unicode_text.hpp"

#include <stored_file/stored_file.hpp>

namespace settings {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  if (!bytes) {
    return std::nullopt;
  }
  return std::move(*bytes);
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto text = read_file_bytes(path);
  if (!text || decode_utf8_lossy(*text) != *text) {
    return std::nullopt;
  }
  return text;
}

} // namespace settings
