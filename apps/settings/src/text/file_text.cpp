/*
 * Reads a whole file and passes it on only as valid UTF-8, warning about failures other than a
 * missing file.
 */
#include "text/file_text.hpp"

#include "faults/unreadable_file.hpp"
#include "text/unicode_text.hpp"

#include <stored_file/stored_file.hpp>

namespace settings {

std::optional<std::string> read_utf8_file(const std::filesystem::path& path, std::string_view module) {
  auto text = stored_file::read(path);
  if (!text) {
    if (!text.error().missing) {
      warn_unreadable_file(module, path, text.error().message);
    }
    return std::nullopt;
  }
  // Decoding changes only ill-formed bytes; a properly encoded U+FFFD stays equal and passes.
  if (decode_utf8_lossy(*text) != *text) {
    warn_unreadable_file(module, path, not_utf8_reason);
    return std::nullopt;
  }
  return std::move(*text);
}

} // namespace settings
