#pragma once
// ASCII case folding for texts matched by people and agents (a dropdown's
// type-ahead, an agent's choice); other bytes, UTF-8 included, stay as they
// are, so the result never depends on the process locale.

namespace text_forms {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace text_forms
