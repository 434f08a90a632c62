#include "text/unicode_text.hpp"

#include <icu_library/icu_text.hpp>

#include <unicode/utf8.h>

#include <algorithm>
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
// Everything up to its last ASCII character that is not white space stays
// whatever it holds, so only the characters after it are looked up: ICU is
// loaded for a character beyond ASCII only when such characters end the text.
std::size_t length_without_trailing_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t end = 0;
  // An ASCII byte is a character of its own, in UTF-8 or not.
  for (std::int32_t at = length; at > 0; --at) {
    if (bytes[at - 1] < 0x80 && !icu_library::is_white_space(bytes[at - 1])) {
      end = at;
      break;
    }
  }
  std::int32_t offset = end;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0 || !icu_library::is_white_space(c)) {
      end = offset;
    }
  }
  return static_cast<std::size_t>(end);
}

// Beyond ASCII, the characters whose lower case starts with an ASCII letter:
// U+0130 ("i" and a combining dot) and the Kelvin sign ("k"). A test holds
// this against ICU for every character.
bool lowers_to_ascii(UChar32 c) {
  return c < 0x80 || c == 0x0130 || c == 0x212A;
}

// The ASCII letter lower-cased; any other byte as it is.
char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
  text.remove_prefix(leading_white_space(text));
  return text.substr(0, length_without_trailing_white_space(text));
}

std::string to_lower_full(std::string_view text) {
  return icu_library::to_lower_full(text);
}

bool lower_full_less(std::string_view first, std::string_view second) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(first.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(second.data());
  const auto a_length = static_cast<std::int32_t>(first.size());
  const auto b_length = static_cast<std::int32_t>(second.size());
  std::int32_t i = 0;
  std::int32_t j = 0;
  while (i < a_length && j < b_length) {
    if (a[i] < 0x80 && b[j] < 0x80) {
      char x = lower_ascii(static_cast<char>(a[i]));
      char y = lower_ascii(static_cast<char>(b[j]));
      if (x != y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      }
      ++i;
      ++j;
      continue;
    }
    // One character lower-cases the same in both texts, except a capital
    // sigma, whose form depends on the letters around it.
    std::int32_t next_i = i;
    std::int32_t next_j = j;
    UChar32 x = 0;
    UChar32 y = 0;
    U8_NEXT(a, next_i, a_length, x);
    U8_NEXT(b, next_j, b_length, y);
    if (x < 0 || y < 0) {
      return to_lower_full(first) < to_lower_full(second);
    }
    if (x == y && x != 0x03A3) {
      i = next_i;
      j = next_j;
      continue;
    }
    // An ASCII character comes before one whose lower case starts beyond ASCII.
    if (x < 0x80 && !lowers_to_ascii(y)) {
      return true;
    }
    if (y < 0x80 && !lowers_to_ascii(x)) {
      return false;
    }
    return to_lower_full(first) < to_lower_full(second);
  }
  // Every character lower-cases to at least one: the longer rest comes last.
  return i == a_length && j < b_length;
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

bool is_blank(std::string_view text) {
  return leading_white_space(text) == text.size();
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
  std::ranges::transform(lowered, lowered.begin(), lower_ascii);
  return lowered;
}

} // namespace settings
