/*
 * Writes a resource and an action as one text, "resource#action", and reads it back. encode
 * escapes both parts, so the only bare '#' is the separator; decode relies on this by splitting
 * first and unescaping afterwards. Text that does not fit the form gives nullopt.
 */
#include <kavo_actions/action_address.hpp>

#include <text_forms/debug_quote.hpp>

namespace kavo_actions {
namespace {

constexpr char separator = '#';

// '%' must be escaped as well, or a literal "%20" in a part would come back as a space. Bytes from
// 0x7F up are included, so the result is printable ASCII.
bool needs_escape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '%' || c == separator;
}

void append_escaped(std::string& out, std::string_view part) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_escape(c)) {
      out.push_back('%');
      // A space, 0x20, has the halves 2 and 0 and becomes "%20".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

std::optional<std::string> unescape(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      out.push_back(part[i]);
      continue;
    }
    // Two digits must follow: for "%4", i + 2 equals the size 2, so the part is refused before
    // anything past its end is read.
    if (i + 2 >= part.size()) {
      return std::nullopt;
    }
    const int high = hex_value(part[i + 1]);
    const int low = hex_value(part[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

} // namespace

std::string ActionAddress::encode() const {
  std::string out;
  out.reserve(resource.size() + action.size() + 1);
  append_escaped(out, resource);
  out.push_back(separator);
  append_escaped(out, action);
  return out;
}

std::optional<ActionAddress> ActionAddress::decode(std::string_view text) {
  const auto at = text.find(separator);
  // "a#b#c" is refused, since encode would have written the second '#' as "%23".
  if (at == std::string_view::npos || text.find(separator, at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  auto resource = unescape(text.substr(0, at));
  auto action = unescape(text.substr(at + 1));
  if (!resource || !action) {
    return std::nullopt;
  }
  return ActionAddress{std::move(*resource), std::move(*action)};
}

std::string ActionAddress::debug_text() const {
  return "ActionAddress { resource: " + text_forms::debug_quote(resource) +
         ", action: " + text_forms::debug_quote(action) + " }";
}

} // namespace kavo_actions
