#pragma once
// A member that a small stored document holds compactly and that a save,
// which indents two spaces a level, writes over the readers' 16 MiB: numbers
// deep in nested arrays, each on a line of its own behind its indentation.

#include <cstddef>
#include <string>

namespace kavo_test {

// Levels of arrays around the numbers: well inside the readers' 64 levels,
// also below a section of a document.
inline constexpr std::size_t swelling_levels = 56;
// Each number's line then takes some 120 bytes once indented.
inline constexpr std::size_t swelling_numbers = 150000;

// The member's value as compact JSON text (about 300 KB).
inline std::string swelling_json_value() {
  std::string text(swelling_levels, '[');
  text.reserve(swelling_levels * 2 + swelling_numbers * 2);
  for (std::size_t i = 0; i < swelling_numbers; ++i) {
    text += i == 0 ? "0" : ",0";
  }
  text.append(swelling_levels, ']');
  return text;
}

} // namespace kavo_test
