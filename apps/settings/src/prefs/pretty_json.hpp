#pragma once
// The text form of "settings.json": two-space indentation, one member or
// element per line, ": " after each key, no final newline. Floats are written
// by the program's one float formatter, so 0.00001 stays "0.00001".

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace settings {

// Fails, writing nothing, when a text or key is not valid UTF-8 (its JSON
// form could not be read back).
std::expected<std::string, std::string> pretty_json_text(const nlohmann::ordered_json& value);

} // namespace settings
