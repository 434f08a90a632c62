#pragma once
// A stored record is an object of named members or an array of them in
// declaration order; both forms feed each member to one handler.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace accounts::store_file {

template <typename Json, std::size_t N, typename Take>
std::expected<void, std::string>
take_members(const Json& value, const std::array<std::string_view, N>& members, std::string_view record, Take&& take) {
  if (value.is_array()) {
    if (value.size() > N) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected struct " +
                             std::string(record) + " with " + std::to_string(N) + " elements");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto applied = take(members[i], value[i]); !applied) {
        return std::unexpected(applied.error());
      }
    }
    return {};
  }
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      if (auto applied = take(name, member); !applied) {
        return std::unexpected(applied.error());
      }
    }
    return {};
  }
  return std::unexpected("invalid type: expected struct " + std::string(record));
}

} // namespace accounts::store_file
