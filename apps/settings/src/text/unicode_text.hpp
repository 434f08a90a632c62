#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace settings {

// The text without the Unicode White_Space characters at either end (a view into `text`).
// Bytes that are not valid UTF-8 count as text, never as white space.
std::string_view trim_white_space(std::string_view text);

// Whether `text` holds nothing but Unicode White_Space (trim_white_space would leave nothing);
// it reads only up to the first character that is not.
bool is_blank(std::string_view text);

// Whether any character of `text` is Unicode White_Space.
bool contains_white_space(std::string_view text);

// Full Unicode lower-casing in the root locale: one character may become several, and a
// final capital sigma becomes a final small sigma. Invalid UTF-8 comes back as U+FFFD.
std::string to_lower_full(std::string_view text);

// Whether to_lower_full(first) < to_lower_full(second), byte by byte. What the two texts share
// is not lower-cased, so ICU is asked only when they first differ at a character beyond ASCII.
bool lower_full_less(std::string_view first, std::string_view second);

// Lower-cases the ASCII letters only; every other byte stays as it is.
std::string to_lower_ascii(std::string_view text);

// The bytes read as UTF-8, each maximal invalid subsequence replaced by one U+FFFD, so the result
// is always valid UTF-8 and a broken byte never swallows the valid text after it.
std::string decode_utf8_lossy(std::string_view bytes);

// The first `limit` characters of `text` (counted in Unicode scalar values; an ill-formed sequence
// counts as one), a view into it.
std::string_view first_characters(std::string_view text, std::size_t limit);

// The control characters (general category Cc): U+0000 to U+001F and U+007F to U+009F.
bool is_control_character(char32_t c);

// The characters of valid UTF-8 `text` that are not control characters, except those listed in
// `kept`, stopping after `limit` kept characters (counted in Unicode scalar values).
std::string without_control_characters(std::string_view text, std::size_t limit, std::u32string_view kept = {});

} // namespace settings
