#pragma once
// The JSON form of the operation enums and `SettingsAction`.
//
// Written compact and externally tagged: a unit variant is its name as a JSON
// string ("Refresh"); a record variant is an object whose single key is the
// variant name and whose value holds the fields in declaration order
// ({"SetWifiEnabled":{"enabled":true}}). An absent optional is null, a
// non-finite float null (which does not read back).
//
// Reading is strict: an unknown variant, a missing or repeated field, a wrong
// type or anything but white space after the value fails with a message and
// its position ("missing field `enabled` at line 1 column 18"). A record's
// content may also be an array of the fields in order; members that are no
// field are skipped. The reader serves bytes and text alike: every input is
// checked to be UTF-8.
//
// E is any type with an EnumInfo: the sixteen operation enums,
// `SettingsAction` and `SettingValue`.

#include "operations/operation_model.hpp"
#include "json/reader.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace settings {

template <OperationEnum E> std::string operation_json(const E& operation);

template <OperationEnum E> std::expected<E, json::ReadError> read_operation_detailed(std::string_view document);

// As read_operation_detailed, with the error's display text.
template <OperationEnum E> std::expected<E, std::string> read_operation(std::string_view document) {
  auto value = read_operation_detailed<E>(document);
  if (!value) {
    return std::unexpected(value.error().display());
  }
  return std::move(*value);
}

} // namespace settings
