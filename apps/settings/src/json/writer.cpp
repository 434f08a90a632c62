/*
 * Appends JSON tokens to a string the caller owns, leaving what it already holds in place.
 * append_string copies runs of plain bytes in one piece and breaks them only for an escape or a
 * replacement.
 */
#include "json/writer.hpp"

#include <text_forms/utf8.hpp>

#include <charconv>

namespace settings::json {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

void append_escaped_control(std::string& out, unsigned char c) {
  switch (c) {
  case '\b':
    out.append("\\b");
    return;
  case '\t':
    out.append("\\t");
    return;
  case '\n':
    out.append("\\n");
    return;
  case '\f':
    out.append("\\f");
    return;
  case '\r':
    out.append("\\r");
    return;
  default:
    out.append("\\u00");
    out.push_back(hex_digits[c >> 4]);
    out.push_back(hex_digits[c & 0xF]);
  }
}

} // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t plain_from = 0;
  std::size_t i = 0;
  // Copies the bytes from plain_from up to, not including, i. It must run before the escape is
  // appended and before i moves on.
  const auto flush = [&] { out.append(text.substr(plain_from, i - plain_from)); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = text_forms::utf8_sequence_length(text.substr(i));
      if (length != 0) {
        i += length;
        continue;
      }
      flush();
      out.append(replacement_character);
      // Steps over a single byte, so decoding resumes at the very next one and two stray 0xFF
      // bytes give two replacements.
      plain_from = ++i;
      continue;
    }
    flush();
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else {
      append_escaped_control(out, c);
    }
    plain_from = ++i;
  }
  flush();
  out.push_back('"');
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

void append_u64(std::string& out, std::uint64_t value) {
  // The longest values take 20 characters, so to_chars cannot run out of room and its error code
  // needs no test.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_i64(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_bool(std::string& out, bool value) {
  out.append(value ? "true" : "false");
}

} // namespace settings::json
