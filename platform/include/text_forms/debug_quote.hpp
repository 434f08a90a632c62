#pragma once
// A text in the debug form that messages quote values in: between double
// quotes, with \t \r \n \\ \" \0 escaped and other control characters written
// as \u{hex}. Other bytes stand as they are.

#include <string>
#include <string_view>

namespace text_forms {

std::string debug_quote(std::string_view text);

} // namespace text_forms
