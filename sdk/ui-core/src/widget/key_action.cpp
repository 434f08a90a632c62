/*
 * Parses key-action ids into a name and a list of byte codes, refusing the whole id at the first
 * malformed piece.
 */
#include <widget/key_action.hpp>

namespace kavo_ui {
namespace {

std::optional<std::uint8_t> parse_code(std::string_view piece) {
  // Just one plus is removed, so "+7" gives 7 while "++7" fails on the second sign.
  if (piece.starts_with('+')) {
    piece.remove_prefix(1);
  }
  if (piece.empty()) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Testing after each digit keeps the sum small: it is at most 255 before a step, so at most
    // 2559 after it, and a long run of digits cannot overflow.
    if (value > 255) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint8_t>(value);
}

} // namespace

std::optional<KeyAction> parse_key_action(std::string_view action_id) {
  if (!action_id.starts_with(key_action_prefix)) {
    return std::nullopt;
  }
  std::string_view rest = action_id.substr(key_action_prefix.size());
  auto colon = rest.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  // The name is a view into the caller's action_id, so it is valid only as long as that text.
  KeyAction parsed{rest.substr(0, colon), {}};
  std::string_view codes = rest.substr(colon + 1);
  while (true) {
    auto slash = codes.find('/');
    auto code = parse_code(codes.substr(0, slash));
    if (!code) {
      return std::nullopt;
    }
    parsed.codes.push_back(*code);
    if (slash == std::string_view::npos) {
      break;
    }
    codes.remove_prefix(slash + 1);
  }
  if (parsed.codes.empty()) {
    return std::nullopt;
  }
  return parsed;
}

} // namespace kavo_ui
