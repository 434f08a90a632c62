#pragma once

#include <string>
#include <string_view>

namespace settings {

// The text without the Unicode White_Space characters at either end (a view into `text`).
// Bytes that are not valid UTF-8 count as text, never as white space.
std::string_view trim_white_space(std::string_view text);

// Full Unicode lower-casing in the root locale: one character may become several, and a
// final capital sigma becomes a final small sigma. Invalid UTF-8 comes back as U+FFFD.
std::string to_lower_full(std::string_view text);

// Lower-cases the ASCII letters only; every other byte stays as it is.
std::string to_lower_ascii(std::string_view text);

} // namespace settings
