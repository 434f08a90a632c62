#pragma once
// Which application ids a per-application notification rule may name: a
// verified id, never a name an application chose for itself.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace settings {

inline constexpr std::size_t max_app_id_bytes = 160;

// 1 to 160 bytes, each an ASCII letter or digit, '-', '.' or '_'.
inline bool is_valid_app_id(std::string_view id) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  };
  return !id.empty() && id.size() <= max_app_id_bytes && std::ranges::all_of(id, allowed);
}

} // namespace settings
