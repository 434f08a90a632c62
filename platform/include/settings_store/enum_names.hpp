#pragma once
// The stored names of enumerations kept in preference records. An
// enumeration takes part by specialising `EnumNames` with the names of its
// values in declaration order.

#include <cstddef>
#include <optional>
#include <string_view>

namespace settings_store {

template <class E> struct EnumNames;

template <class E> constexpr std::string_view enum_name(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <class E> constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
    if (EnumNames<E>::names[i] == name) {
      return static_cast<E>(i);
    }
  }
  return std::nullopt;
}

} // namespace settings_store
