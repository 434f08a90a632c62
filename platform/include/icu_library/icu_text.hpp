#pragma once
// Case mapping and white space by ICU's rules, with ICU loaded only when
// the text goes beyond ASCII: the labels and searches of a start are ASCII,
// and ASCII maps the same by hand.

#include <unicode/umachine.h>
#include <unicode/utypes.h>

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

} // namespace icu_library
