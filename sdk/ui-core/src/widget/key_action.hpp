#pragma once
// Key-action ids: "kavo.key-action:" NAME ":" N "/" N ..., where every N is a
// decimal byte. A well-formed id performs the widget's own default action.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavo_ui {

inline constexpr std::string_view key_action_prefix = "kavo.key-action:";

struct KeyAction {
  std::string_view name;
  std::vector<std::uint8_t> codes;
};

// None unless the id has the prefix, a colon after the name, and at least one
// code, every code an unsigned decimal byte (digits after an optional "+",
// leading zeros allowed).
std::optional<KeyAction> parse_key_action(std::string_view action_id);

} // namespace kavo_ui
