#pragma once
// How an operation enum is described so that one codec serves all of them.
//
// An enum is a std::variant of one struct per variant. Each struct names
// itself and its fields, in declaration order, in a static `info`:
//
//   struct SetSuspendTimeout {
//     static constexpr auto info = variant_info("SetSuspendTimeout", "profile", "label");
//     std::string profile;
//     std::string label;
//   };
//
// The field names pair with the data members in order (the members are
// reached through a structured binding, so a count that differs does not
// compile). A unit variant names no field. EnumInfo<E> gives the enum's own
// name, used in the reader's expectation texts.

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

namespace settings {

enum class VariantShape { unit, record, newtype };

template <std::size_t N> struct VariantInfo {
  std::string_view name;
  std::array<std::string_view, N> fields;
  VariantShape shape;
};

template <typename... Names>
constexpr VariantInfo<sizeof...(Names)> variant_info(std::string_view name, Names... fields) {
  return {name, {std::string_view(fields)...}, sizeof...(Names) == 0 ? VariantShape::unit : VariantShape::record};
}

// A variant that carries one unnamed value (`SettingValue`).
constexpr VariantInfo<1> newtype_info(std::string_view name) {
  return {name, {std::string_view("value")}, VariantShape::newtype};
}

template <typename E> struct EnumInfo;

template <typename E>
concept OperationEnum = requires {
  { EnumInfo<E>::name } -> std::convertible_to<std::string_view>;
};

template <typename T>
concept DescribedVariant = requires {
  T::info.name;
};

// The data members of a described variant, in declaration order.
template <DescribedVariant T> constexpr auto tie_fields(T& value) {
  constexpr std::size_t count = std::remove_cvref_t<T>::info.fields.size();
  static_assert(count <= 4, "extend tie_fields for variants with more fields");
  if constexpr (count == 0) {
    return std::tie();
  } else if constexpr (count == 1) {
    auto& [a] = value;
    return std::tie(a);
  } else if constexpr (count == 2) {
    auto& [a, b] = value;
    return std::tie(a, b);
  } else if constexpr (count == 3) {
    auto& [a, b, c] = value;
    return std::tie(a, b, c);
  } else {
    auto& [a, b, c, d] = value;
    return std::tie(a, b, c, d);
  }
}

namespace operation_detail {

// Two variants are equal when their fields are; brought into each enum's
// namespace so that std::variant's comparison finds it.
template <DescribedVariant T> bool operator==(const T& left, const T& right) {
  return tie_fields(left) == tie_fields(right);
}

} // namespace operation_detail

} // namespace settings
