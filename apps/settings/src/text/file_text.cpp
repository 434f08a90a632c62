#include "text/file_text.hpp"

#include "text/unicode_text.hpp"

#include <fstream>
#include <sstream>

namespace settings {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return std::move(buffer).str();
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto text = read_file_bytes(path);
  if (!text || decode_utf8_lossy(*text) != *text) {
    return std::nullopt;
  }
  return text;
}

} // namespace settings
