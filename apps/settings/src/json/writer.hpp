#pragma once
// Compact JSON output pieces: strings, integers and booleans laid out the way
// every document of this program writes them (floats: float_format.hpp).

#include <cstdint>
#include <string>
#include <string_view>

namespace settings::json {

// A JSON string: quote and backslash escaped, \b \t \n \f \r for those
// control characters, every other one below U+0020 as \u00xx (lower-case
// hex), everything else as is. A byte sequence that is not UTF-8 is written
// as U+FFFD so that the output is always a valid document.
void append_string(std::string& out, std::string_view text);
std::string quote(std::string_view text);

void append_u64(std::string& out, std::uint64_t value);
void append_i64(std::string& out, std::int64_t value);
void append_bool(std::string& out, bool value);

} // namespace settings::json
