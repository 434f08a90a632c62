#pragma once
// The one UTF-8 check of the whole project. Well-formed means what every
// reader of our files and every text field agrees on: no overlong forms, no
// surrogates (U+D800 to U+DFFF), nothing past U+10FFFF and no sequence cut
// short. NUL is a character like any other.

#include <cstddef>
#include <string_view>

namespace text_forms {

// The length (1 to 4) of the well-formed sequence at the start of `bytes`;
// 0 when `bytes` is empty or does not start with one.
std::size_t utf8_sequence_length(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

} // namespace text_forms
