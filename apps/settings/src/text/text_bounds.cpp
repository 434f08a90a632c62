/*
 * Counts code points and words the refusal of overlong text.
 */
#include "text/text_bounds.hpp"

#include <text_forms/utf8.hpp>

namespace settings {

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const std::size_t length = text_forms::utf8_sequence_length(text);
    // A length of 0 still steps one byte, so the loop ends.
    text.remove_prefix(length == 0 ? 1 : length);
    ++count;
  }
  return count;
}

std::optional<std::string> longer_than(std::string_view text, std::string_view what, std::size_t max_characters) {
  // Every character takes a byte at least.
  if (text.size() <= max_characters || character_count(text) <= max_characters) {
    return std::nullopt;
  }
  return std::string(what) + " is longer than " + std::to_string(max_characters) + " characters";
}

} // namespace settings
