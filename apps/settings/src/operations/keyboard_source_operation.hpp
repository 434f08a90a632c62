/*
 * Describes one edit to the list of keyboard sources. Adding goes by label, while moving and
 * removing go by position. The runner applies these at once, without the request cell.
 */
#pragma once
// `KeyboardSourceOperation`: the list of keyboard input sources; indexes are list positions.

#include "operations/operation_model.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace settings::keyboard_source_operation {

inline constexpr std::string_view kind = "settings.keyboard-source-operation";

struct Add {
  static constexpr auto info = variant_info("Add", "label");
  std::string label;
};
struct MoveUp {
  static constexpr auto info = variant_info("MoveUp", "index");
  // Holds for the list as it stands when the edit is applied: after index 1 is removed, the source
  // that was at 2 is reached as 1. Nothing here checks the index against the list's length.
  std::uint64_t index = 0;
};
struct MoveDown {
  static constexpr auto info = variant_info("MoveDown", "index");
  std::uint64_t index = 0;
};
struct Remove {
  static constexpr auto info = variant_info("Remove", "index");
  std::uint64_t index = 0;
};

using operation_detail::operator==;

} // namespace settings::keyboard_source_operation

namespace settings {

using KeyboardSourceOperation = std::variant<keyboard_source_operation::Add,
                                             keyboard_source_operation::MoveUp,
                                             keyboard_source_operation::MoveDown,
                                             keyboard_source_operation::Remove>;

template <> struct EnumInfo<KeyboardSourceOperation> {
  static constexpr std::string_view name = "KeyboardSourceOperation";
};

} // namespace settings
