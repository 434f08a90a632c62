#pragma once
// Unsigned decimals as people, tools and agents write them.

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace settings {

// ASCII digits with at most one leading "+", and nothing around them; none
// when the value does not fit T.
template <std::unsigned_integral T> std::optional<T> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  T value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

} // namespace settings
