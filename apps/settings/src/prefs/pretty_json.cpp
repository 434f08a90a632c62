/*
 * Turns a JSON value into indented text by recursion: `append_value` picks the form by type, and
 * the object and array writers call it again for what they hold, one depth further in. They all
 * append to the one string that `pretty_json_text` owns. Failure starts only in `append_string`,
 * as false, and each level returns it at once. The half-built text is then dropped and the caller
 * gets the error alone.
 */
#include "prefs/pretty_json.hpp"

#include "json/float_format.hpp"

#include <text_forms/utf8.hpp>

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace settings {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view invalid_text_error = "a text is not valid UTF-8";

// The break comes before the indentation, not after a line, so the finished text has no final
// newline. Depth 2 gives a newline and four spaces.
void append_indent(std::string& out, int depth) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

template <class Integer> void append_integer(std::string& out, Integer value) {
  // The longest values, -9223372036854775808 and 18446744073709551615, take 20 characters each, so
  // the conversion cannot run out of room and `ec` needs no check. No terminator is written; `end`
  // marks the length.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

bool append_string(std::string& out, const std::string& text) {
  if (!text_forms::is_valid_utf8(text)) {
    return false;
  }
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    switch (c) {
    case '"':
      out.append("\\\"");
      break;
    case '\\':
      out.append("\\\\");
      break;
    case '\b':
      out.append("\\b");
      break;
    case '\f':
      out.append("\\f");
      break;
    case '\n':
      out.append("\\n");
      break;
    case '\r':
      out.append("\\r");
      break;
    case '\t':
      out.append("\\t");
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        out.append("\\u00");
        out.push_back(hex[(c >> 4) & 0xf]);
        out.push_back(hex[c & 0xf]);
      } else {
        out.push_back(c);
      }
    }
  }
  out.push_back('"');
  return true;
}

bool append_value(std::string& out, const ordered_json& value, int depth);

bool append_object(std::string& out, const ordered_json& value, int depth) {
  // Without this case the closing brace would land on a line of its own.
  if (value.empty()) {
    out.append("{}");
    return true;
  }
  out.push_back('{');
  bool first = true;
  for (const auto& [key, member] : value.items()) {
    if (!first) {
      out.push_back(',');
    }
    first = false;
    append_indent(out, depth + 1);
    // Keys get the same escaping and UTF-8 check as string values.
    if (!append_string(out, key)) {
      return false;
    }
    out.append(": ");
    if (!append_value(out, member, depth + 1)) {
      return false;
    }
  }
  // The closing brace lines up with the line that opened the object, so it takes `depth`, not
  // `depth + 1`.
  append_indent(out, depth);
  out.push_back('}');
  return true;
}

bool append_array(std::string& out, const ordered_json& value, int depth) {
  if (value.empty()) {
    out.append("[]");
    return true;
  }
  out.push_back('[');
  bool first = true;
  for (const auto& element : value) {
    if (!first) {
      out.push_back(',');
    }
    first = false;
    append_indent(out, depth + 1);
    if (!append_value(out, element, depth + 1)) {
      return false;
    }
  }
  append_indent(out, depth);
  out.push_back(']');
  return true;
}

bool append_value(std::string& out, const ordered_json& value, int depth) {
  switch (value.type()) {
  case ordered_json::value_t::object:
    return append_object(out, value, depth);
  case ordered_json::value_t::array:
    return append_array(out, value, depth);
  case ordered_json::value_t::string:
    return append_string(out, value.get_ref<const std::string&>());
  case ordered_json::value_t::boolean:
    out.append(value.get<bool>() ? "true" : "false");
    return true;
  case ordered_json::value_t::number_integer:
    append_integer(out, value.get<std::int64_t>());
    return true;
  // Kept apart from the signed case because values above 9223372036854775807 do not fit
  // `std::int64_t`.
  case ordered_json::value_t::number_unsigned:
    append_integer(out, value.get<std::uint64_t>());
    return true;
  case ordered_json::value_t::number_float:
    json::append_f64(out, value.get<double>());
    return true;
  default:
    // null; binary and discarded values have no JSON text and never come from parsing.
    out.append("null");
    return true;
  }
}

} // namespace

std::expected<std::string, std::string> pretty_json_text(const ordered_json& value) {
  std::string out;
  if (!append_value(out, value, 0)) {
    return std::unexpected(std::string(invalid_text_error));
  }
  return out;
}

} // namespace settings
