#pragma once
// Case mapping, white space and dates by ICU's rules, with ICU loaded only
// when the text goes beyond ASCII or a date is formatted: the labels and
// searches of a start are ASCII, and ASCII maps the same by hand.

#include <unicode/umachine.h>
#include <unicode/utypes.h>

#include <expected>
#include <string>
#include <string_view>

namespace icu_library {

// Full case mapping of the root locale ("ß" upper-cases to "SS"); bytes
// that are not UTF-8 become U+FFFD. Where ICU cannot be loaded only the
// ASCII letters are mapped.
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);

// Unicode's White_Space property; false beyond ASCII where ICU cannot be
// loaded.
bool is_white_space(UChar32 c);

// `when` (milliseconds since the epoch) by the ICU date pattern, in `zone`
// (an unknown zone reads as UTC), with the names of `locale`; the error is
// ICU's name for it, or why ICU could not be loaded.
std::expected<std::string, std::string>
format_date(std::string_view pattern, const char* locale, std::string_view zone, UDate when);

} // namespace icu_library
