#include "text/unicode_text.hpp"

#include <icu_library/icu_text.hpp>

#include <unicode/utf8.h>

#include <cstdint>

namespace settings {

namespace {

// Length of the white space at the start of `text`, in bytes.
std::size_t leading_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    std::int32_t next = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !icu_library::is_white_space(c)) {
      break;
    }
    offset = next;
  }
  return static_cast<std::size_t>(offset);
}

// Length of `text` once the white space at its end is cut off, in bytes:
// the end of its last character that is not white space (or not UTF-8).
std::size_t length_without_trailing_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t end = 0;
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0 || !icu_library::is_white_space(c)) {
      end = offset;
    }
  }
  return static_cast<std::size_t>(end);
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
  text.remove_prefix(leading_white_space(text));
  return text.substr(0, length_without_trailing_white_space(text));
}

std::string to_lower_full(std::string_view text) {
  return icu_library::to_lower_full(text);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::string text;
  text.reserve(bytes.size());
  std::int32_t offset = 0;
  while (offset < length) {
    std::int32_t start = offset;
    UChar32 c = 0;
    // ICU steps over a maximal subpart of an ill-formed sequence at once.
    U8_NEXT(data, offset, length, c);
    if (c < 0) {
      text += "\uFFFD";
    } else {
      text.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
  }
  return text;
}

std::string_view first_characters(std::string_view text, std::size_t limit) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  for (std::size_t count = 0; offset < length && count < limit; ++count) {
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
  }
  return text.substr(0, static_cast<std::size_t>(offset));
}

bool contains_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (c >= 0 && icu_library::is_white_space(c)) {
      return true;
    }
  }
  return false;
}

bool is_control_character(char32_t c) {
  return c <= 0x1f || (c >= 0x7f && c <= 0x9f);
}

std::string without_control_characters(std::string_view text, std::size_t limit, std::u32string_view kept) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::string result;
  std::size_t count = 0;
  std::int32_t offset = 0;
  while (offset < length && count < limit) {
    std::int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
    auto scalar = static_cast<char32_t>(c < 0 ? 0xfffd : c);
    if (is_control_character(scalar) && kept.find(scalar) == std::u32string_view::npos) {
      continue;
    }
    if (c < 0) {
      result += "\uFFFD";
    } else {
      result.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
    ++count;
  }
  return result;
}

std::string to_lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}

} // namespace settings
