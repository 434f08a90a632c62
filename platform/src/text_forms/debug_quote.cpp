/*
 * Puts text in double quotes and escapes quotes, backslashes and control characters, while bytes
 * from 0x80 up pass unchanged, so UTF-8 stays as it is.
 */
#include <text_forms/debug_quote.hpp>

namespace text_forms {

std::string debug_quote(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\0':
      out += "\\0";
      break;
    default:
      if (c < 0x20 || c == 0x7F) {
        out += "\\u{";
        if (c >= 0x10) {
          out.push_back(hex[c >> 4]);
        }
        out.push_back(hex[c & 0xF]);
        out += "}";
      } else {
        out.push_back(ch);
      }
    }
  }
  out += "\"";
  return out;
}

} // namespace text_forms
