#pragma once
// How long a text that a person or an agent gives may be before it is
// stored: a name or a label as long as a person would type one, an address
// (a URL) longer. Beyond its bound a text is refused with a sentence that
// says so, and nothing is stored; the fields that take it take no more.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Names, labels, user names, email addresses and model ids.
inline constexpr std::size_t name_max_characters = 256;
// URLs: endpoints and server addresses.
inline constexpr std::size_t address_max_characters = 2048;

// Characters (code points) of UTF-8 text; a byte that belongs to no
// well-formed sequence counts as one.
std::size_t character_count(std::string_view text);

// "{what} is longer than {max} characters", when the text is longer; none
// when it is not. `what` names the text as the sentence begins it.
std::optional<std::string> longer_than(std::string_view text, std::string_view what, std::size_t max_characters);

} // namespace settings
