/*
 * Reads JSON text in one forward pass, with `index` as the cursor and no tree of values. Typed
 * reads skip white space, look at the next byte and either consume the value or return an error
 * that says what stood there. Lists are walked with `has_next_element` and `end_seq`, objects with
 * `next_key`, `parse_object_colon` and `end_map`, from just past the opening bracket. The cursor
 * is not set back after an error, so the first one ends the reading. Errors built without a place
 * get theirs from `fix_position`.
 */
#include "json/reader.hpp"

#include "json/float_format.hpp"

#include <text_forms/utf8.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace settings::json {
namespace {

std::string in_backticks(std::string_view text) {
  std::string out = "`";
  out.append(text);
  out.push_back('`');
  return out;
}

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Encodes a code point as UTF-8 in one to four bytes. Surrogates must not come here:
// `parse_escape` refuses lone ones and joins pairs first. Hex 20AC falls in the three-byte range
// and gives E2 82 AC.
void push_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  // `decode_hex_escape` tells a bad digit by this negative value.
  return -1;
}

// Whether a number text that overflowed or underflowed the double range was
// too large (rather than too small): the sign of its decimal magnitude.
bool is_too_large(std::string_view text) {
  // The magnitude is the power of ten when the number is written as 0.d with a nonzero first
  // digit. "123.4e400" has three digits before the point, so 3 + 400 = 403 is too large;
  // "0.001e-400" gives -2 - 400 = -402 and is too small.
  std::size_t i = text.starts_with('-') ? 1 : 0;
  long long magnitude = 0;
  bool seen_nonzero = false;
  long long digits_before_point = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    // Leading zeros add nothing to the size, so counting starts at the first nonzero digit.
    if (seen_nonzero || text[i] != '0') {
      seen_nonzero = true;
      ++digits_before_point;
    }
  }
  magnitude = digits_before_point;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      // After the point, just the zeros ahead of the first nonzero digit lower the magnitude;
      // later digits do not change it.
      if (!seen_nonzero) {
        if (text[i] == '0') {
          --magnitude;
        } else {
          seen_nonzero = true;
        }
      }
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    long long exponent = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // The exponent stops growing at ten digits, so a long run of digits cannot overflow it.
      if (exponent < 1'000'000'000) {
        exponent = exponent * 10 + (text[i] - '0');
      }
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

} // namespace

std::string ReadError::display() const {
  // Lines count from 1, which leaves 0 to mean that no place has been set.
  if (line == 0) {
    return message;
  }
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

ReadError custom_error(std::string message) {
  return ReadError{std::move(message)};
}

ReadError invalid_type(std::string_view unexpected, std::string_view expected) {
  return custom_error("invalid type: " + std::string(unexpected) + ", expected " + std::string(expected));
}

ReadError invalid_value(std::string_view unexpected, std::string_view expected) {
  return custom_error("invalid value: " + std::string(unexpected) + ", expected " + std::string(expected));
}

ReadError invalid_length(std::size_t length, std::string_view expected) {
  return custom_error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

namespace {

// "unknown variant `x`, expected one of `a`, `b`, `c`" and its kin.
ReadError unknown_name(std::string_view what, std::string_view name, std::span<const std::string_view> expected) {
  std::string text = "unknown " + std::string(what) + " `" + std::string(name) + "`, ";
  if (expected.empty()) {
    // The plural is made by adding an "s", so `what` must be a noun that allows it.
    return custom_error(text + "there are no " + std::string(what) + "s");
  }
  text += "expected ";
  if (expected.size() == 1) {
    text += in_backticks(expected[0]);
  } else if (expected.size() == 2) {
    text += in_backticks(expected[0]) + " or " + in_backticks(expected[1]);
  } else {
    text += "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i > 0) {
        text += ", ";
      }
      text += in_backticks(expected[i]);
    }
  }
  return custom_error(std::move(text));
}

} // namespace

ReadError unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  return unknown_name("variant", name, expected);
}

ReadError unknown_field(std::string_view name, std::span<const std::string_view> expected) {
  return unknown_name("field", name, expected);
}

ReadError duplicate_field(std::string_view name) {
  return custom_error("duplicate field " + in_backticks(name));
}

ReadError missing_field(std::string_view name) {
  return custom_error("missing field " + in_backticks(name));
}

std::string unexpected_string(std::string_view text) {
  return "string " + debug_quote(text);
}

std::string Number::unexpected() const {
  switch (kind) {
  case Kind::unsigned_integer:
    return "integer `" + std::to_string(unsigned_value) + "`";
  case Kind::negative_integer:
    return "integer `" + std::to_string(negative_value) + "`";
  case Kind::floating:
    break;
  }
  return "floating point `" + format_f64(float_value) + "`";
}

Reader::Reader(std::string_view input) : input(input) {
}

std::optional<unsigned char> Reader::peek() const {
  if (index < input.size()) {
    return static_cast<unsigned char>(input[index]);
  }
  return std::nullopt;
}

// Skips JSON's four white-space characters and returns the byte it stops at without consuming it.
// Callers decide on that byte and then call `eat_char`. At the end of the input it returns
// nothing, which compares unequal to a character.
std::optional<unsigned char> Reader::parse_whitespace() {
  while (index < input.size()) {
    const char c = input[index];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      return static_cast<unsigned char>(c);
    }
    ++index;
  }
  return std::nullopt;
}

// There is no bounds check here: call it after `peek` or `parse_whitespace` has returned a byte.
void Reader::eat_char() {
  ++index;
}

std::size_t Reader::position_column(std::size_t at, std::size_t& line) const {
  const std::string_view before = input.substr(0, at);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t start_of_line = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  line = 1;
  for (std::size_t i = 0; i < start_of_line; ++i) {
    if (input[i] == '\n') {
      ++line;
    }
  }
  return at - start_of_line;
}

// Places the error on the byte consumed last. Use it after the offending byte has been taken, and
// `peek_error` while that byte is still ahead.
ReadError Reader::error(std::string_view text) const {
  ReadError placed{std::string(text)};
  placed.column = position_column(index, placed.line);
  return placed;
}

ReadError Reader::peek_error(std::string_view text) const {
  ReadError placed{std::string(text)};
  // Counts the byte being looked at as well, capped at the end of the input. In "[1 2]" the cursor
  // stops at offset 3, and the error names column 4, where the 2 stands.
  placed.column = position_column(std::min(input.size(), index + 1), placed.line);
  return placed;
}

ReadError Reader::fix_position(ReadError unplaced) const {
  // A place that is already set stays, because it was taken closer to the fault than the cursor is
  // now.
  if (unplaced.line == 0) {
    unplaced.column = position_column(index, unplaced.line);
  }
  return unplaced;
}

Read<void> Reader::enter_nested() {
  // The level that would bring the counter to zero is refused: with 3 left, two levels open and
  // the third fails. The count is restored on failure, so `leave_nested` belongs to successful
  // calls alone.
  if (--remaining_depth == 0) {
    ++remaining_depth;
    return std::unexpected(peek_error(message::recursion_limit));
  }
  return {};
}

void Reader::leave_nested() {
  ++remaining_depth;
}

// Meant for after the outermost value: white space may follow it, but nothing else.
Read<void> Reader::end() {
  if (parse_whitespace()) {
    return std::unexpected(peek_error(message::trailing_characters));
  }
  return {};
}

// Tells whether another element follows and consumes the comma before it. `first` is the caller's
// flag for one list: it starts as true and is cleared here. The closing bracket is left for
// `end_seq`.
Read<bool> Reader::has_next_element(bool& first) {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_list));
  }
  if (*next == ']') {
    return false;
  }
  // No comma is looked for before the first element. In "[,1]" this returns true, and the read of
  // the element then fails at the comma.
  if (first) {
    first = false;
    return true;
  }
  if (*next != ',') {
    return std::unexpected(peek_error(message::expected_list_comma_or_end));
  }
  eat_char();
  const auto after = parse_whitespace();
  if (!after) {
    return std::unexpected(peek_error(message::eof_value));
  }
  if (*after == ']') {
    return std::unexpected(peek_error(message::trailing_comma));
  }
  return true;
}

// Consumes the closing bracket. A caller may come here before the list is used up, for instance
// after a fixed number of elements; what is left over is then an error.
Read<void> Reader::end_seq() {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_list));
  }
  if (*next == ']') {
    eat_char();
    return {};
  }
  if (*next == ',') {
    // The comma is taken to tell "[1,]", a trailing comma, from "[1,2]" with an unread element,
    // which counts as trailing characters.
    eat_char();
    if (parse_whitespace() == ']') {
      return std::unexpected(peek_error(message::trailing_comma));
    }
  }
  return std::unexpected(peek_error(message::trailing_characters));
}

// Returns the next key with its quotes and escapes resolved, or an empty optional at the closing
// brace, which stays for `end_map`. After a key the cursor stands before the colon, so
// `parse_object_colon` must come next, then the read of the value.
Read<std::optional<std::string>> Reader::next_key(bool& first) {
  auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_object));
  }
  if (*next == '}') {
    return std::optional<std::string>{};
  }
  // A comma ahead of the first key is not consumed here. It falls through to the checks below and
  // is reported as a key that is not a string.
  if (*next == ',' && !first) {
    eat_char();
    next = parse_whitespace();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error(message::expected_object_comma_or_end));
  }
  if (!next) {
    return std::unexpected(peek_error(message::eof_value));
  }
  if (*next == '"') {
    eat_char();
    auto key = parse_string_body();
    if (!key) {
      return std::unexpected(std::move(key.error()));
    }
    return std::optional<std::string>(std::move(*key));
  }
  // A brace right at the start has already returned above, so this one follows a comma.
  if (*next == '}') {
    return std::unexpected(peek_error(message::trailing_comma));
  }
  return std::unexpected(peek_error(message::key_must_be_string));
}

Read<void> Reader::parse_object_colon() {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_object));
  }
  if (*next != ':') {
    return std::unexpected(peek_error(message::expected_colon));
  }
  eat_char();
  return {};
}

Read<void> Reader::end_map() {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_object));
  }
  if (*next == '}') {
    eat_char();
    return {};
  }
  if (*next == ',') {
    return std::unexpected(peek_error(message::trailing_comma));
  }
  return std::unexpected(peek_error(message::trailing_characters));
}

// Matches the rest of a literal whose first letter the caller has consumed. It does not look past
// the last letter: in "nullx" the x is left for the next step of the reading to refuse.
Read<void> Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index >= input.size()) {
      return std::unexpected(error(message::eof_value));
    }
    // The byte is consumed before the comparison so that `error` points at the one that differs.
    const char next = input[index++];
    if (next != expected) {
      return std::unexpected(error(message::expected_ident));
    }
  }
  return {};
}

// Builds the "invalid type" error for a value of the wrong kind. Literals, strings and numbers are
// read first, so a malformed one is reported for its syntax instead; lists and objects are named
// by their opening bracket alone. The cursor may move, so the caller has to give up after this.
ReadError Reader::peek_invalid_type(std::string_view expected) {
  const auto next = peek();
  ReadError found;
  if (!next) {
    return peek_error(message::expected_value);
  }
  // A literal read whole, then reported as what it is.
  auto literal = [&](std::string_view rest, std::string_view what) {
    eat_char();
    if (auto ok = parse_ident(rest); !ok) {
      return ok.error();
    }
    return invalid_type(what, expected);
  };
  switch (*next) {
  case 'n':
    found = literal("ull", "null");
    break;
  case 't':
    found = literal("rue", "boolean `true`");
    break;
  case 'f':
    found = literal("alse", "boolean `false`");
    break;
  case '"': {
    eat_char();
    auto text = parse_string_body();
    if (!text) {
      return text.error();
    }
    found = invalid_type(unexpected_string(*text), expected);
    break;
  }
  case '[':
    found = invalid_type("sequence", expected);
    break;
  case '{':
    found = invalid_type("map", expected);
    break;
  default:
    if (*next == '-' || is_digit(*next)) {
      const std::size_t start = index;
      const bool positive = *next != '-';
      if (!positive) {
        eat_char();
      }
      // `start` still points at the minus sign, so a float is converted with its sign.
      auto number = parse_integer(positive, start);
      if (!number) {
        return number.error();
      }
      found = invalid_type(number->unexpected(), expected);
      break;
    }
    return peek_error(message::expected_value);
  }
  // A broken literal already carries its place and keeps it; the type errors get the cursor's.
  return fix_position(std::move(found));
}

// Reads a number from its first digit, with a minus sign already consumed by the caller. `start`
// marks where the whole text begins, sign included, because a number that turns out to be a float
// is converted again from there. The result is an unsigned integer, a negative integer or a float.
Read<Number> Reader::parse_integer(bool positive, std::size_t start) {
  if (index >= input.size()) {
    return std::unexpected(error(message::eof_value));
  }
  const auto first = static_cast<unsigned char>(input[index++]);
  std::uint64_t significand = 0;
  if (first == '0') {
    // JSON allows no leading zeros, so "01" is refused while "0" and "0.5" pass.
    if (auto next = peek(); next && is_digit(*next)) {
      return std::unexpected(peek_error(message::invalid_number));
    }
  } else if (first >= '1' && first <= '9') {
    significand = first - '0';
    bool overflowed = false;
    while (auto next = peek()) {
      if (!is_digit(*next)) {
        break;
      }
      const unsigned digit = *next - '0';
      // Tested before multiplying, since the product itself could wrap. After 1844674407370955161
      // a 5 still fits, giving 2^64 - 1, but a 6 does not.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        overflowed = true;
      }
      if (!overflowed) {
        significand = significand * 10 + digit;
      }
      // Digits are consumed after an overflow too, so that the float conversion sees the whole
      // number.
      eat_char();
    }
    if (overflowed) {
      return parse_float_tail(start);
    }
  } else {
    return std::unexpected(error(message::invalid_number));
  }
  const auto next = peek();
  if (next == '.' || next == 'e' || next == 'E') {
    return parse_float_tail(start);
  }
  Number number;
  if (positive) {
    number.kind = Number::Kind::unsigned_integer;
    number.unsigned_value = significand;
  } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
    // "-0" and integers below the signed range are floats.
    number.kind = Number::Kind::floating;
    // Negating after the conversion keeps the sign of zero, so "-0" becomes -0.0.
    number.float_value = -static_cast<double>(significand);
  } else {
    number.kind = Number::Kind::negative_integer;
    // Subtracting in unsigned arithmetic handles 2^63 as well, which has no positive signed form
    // and becomes the smallest 64-bit integer.
    number.negative_value = static_cast<std::int64_t>(0 - significand);
  }
  return number;
}

// Moves the cursor over a fraction and an exponent and checks their form; the value comes from
// `float_from_text`, which reads the whole number again. For an integer too long for 64 bits both
// parts may be absent, and the cursor then stays where it is.
Read<Number> Reader::parse_float_tail(std::size_t start) {
  if (peek() == '.') {
    eat_char();
    bool any_digit = false;
    while (auto next = peek()) {
      if (!is_digit(*next)) {
        break;
      }
      any_digit = true;
      eat_char();
    }
    if (!any_digit) {
      // "1." at the end of the input is reported as cut short, "1.x" as an invalid number.
      return std::unexpected(peek_error(peek() ? message::invalid_number : message::eof_value));
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    eat_char();
    if (peek() == '+' || peek() == '-') {
      eat_char();
    }
    if (index >= input.size()) {
      return std::unexpected(error(message::eof_value));
    }
    if (!is_digit(static_cast<unsigned char>(input[index++]))) {
      return std::unexpected(error(message::invalid_number));
    }
    while (auto next = peek()) {
      if (!is_digit(*next)) {
        break;
      }
      eat_char();
    }
  }
  auto value = float_from_text(start);
  if (!value) {
    return std::unexpected(std::move(value.error()));
  }
  Number number;
  number.kind = Number::Kind::floating;
  number.float_value = *value;
  return number;
}

// Converts the text from `start` up to the cursor, so the cursor must already be past the number's
// last character.
Read<double> Reader::float_from_text(std::size_t start) {
  const std::string_view text = input.substr(start, index - start);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // `from_chars` uses this one code for both ends of the range. "1e400" is an error, while
  // "-1e-400" is too small to hold and becomes -0.0.
  if (result.ec == std::errc::result_out_of_range) {
    if (is_too_large(text)) {
      return std::unexpected(error(message::number_out_of_range));
    }
    return text.starts_with('-') ? -0.0 : 0.0;
  }
  if (result.ec != std::errc{} || !std::isfinite(value)) {
    return std::unexpected(error(message::number_out_of_range));
  }
  return value;
}

Read<Number> Reader::read_number(std::string_view expected) {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_value));
  }
  const std::size_t start = index;
  if (*next == '-') {
    eat_char();
    return parse_integer(false, start);
  }
  if (is_digit(*next)) {
    return parse_integer(true, start);
  }
  // Something other than a number: the error names it next to the type that the caller expected.
  return std::unexpected(peek_invalid_type(expected));
}

Read<std::uint16_t> Reader::decode_hex_escape() {
  if (input.size() - index < 4) {
    index = input.size();
    return std::unexpected(error(message::eof_string));
  }
  int value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(input[index + i]));
    valid = valid && digit >= 0;
    value = value * 16 + (digit < 0 ? 0 : digit);
  }
  // All four bytes are consumed even when one is wrong, so the error points at the end of the
  // group.
  index += 4;
  if (!valid) {
    return std::unexpected(error(message::invalid_escape));
  }
  return static_cast<std::uint16_t>(value);
}

Read<void> Reader::parse_escape(std::string& out) {
  if (index >= input.size()) {
    return std::unexpected(error(message::eof_string));
  }
  const char c = input[index++];
  switch (c) {
  case '"':
  case '\\':
  case '/':
    out.push_back(c);
    return {};
  case 'b':
    out.push_back('\b');
    return {};
  case 'f':
    out.push_back('\f');
    return {};
  case 'n':
    out.push_back('\n');
    return {};
  case 'r':
    out.push_back('\r');
    return {};
  case 't':
    out.push_back('\t');
    return {};
  case 'u':
    break;
  default:
    return std::unexpected(error(message::invalid_escape));
  }
  auto first = decode_hex_escape();
  if (!first) {
    return std::unexpected(std::move(first.error()));
  }
  const std::uint32_t high = *first;
  // A low surrogate cannot come first.
  if (high >= 0xDC00 && high <= 0xDFFF) {
    return std::unexpected(error(message::lone_leading_surrogate));
  }
  if (high < 0xD800 || high > 0xDBFF) {
    push_code_point(out, high);
    return {};
  }
  for (char expected : std::string_view("\\u")) {
    if (index >= input.size()) {
      return std::unexpected(error(message::eof_string));
    }
    if (input[index++] != expected) {
      return std::unexpected(error(message::unexpected_end_of_hex_escape));
    }
  }
  auto second = decode_hex_escape();
  if (!second) {
    return std::unexpected(std::move(second.error()));
  }
  const std::uint32_t low = *second;
  if (low < 0xDC00 || low > 0xDFFF) {
    return std::unexpected(error(message::lone_leading_surrogate));
  }
  push_code_point(out, (((high - 0xD800) << 10) | (low - 0xDC00)) + 0x10000);
  return {};
}

// Reads up to and including the closing quote; the opening one has been consumed. Stretches
// without escapes are copied in one piece, and `plain_from` marks where the current stretch
// begins.
Read<std::string> Reader::parse_string_body() {
  std::string out;
  std::size_t plain_from = index;
  while (true) {
    while (index < input.size()) {
      const auto c = static_cast<unsigned char>(input[index]);
      if (c == '"' || c == '\\' || c < 0x20) {
        break;
      }
      ++index;
    }
    if (index >= input.size()) {
      return std::unexpected(error(message::eof_string));
    }
    const char c = input[index];
    // The stretch must be appended before the escape is handled, because `parse_escape` adds to
    // the same `out`.
    out.append(input.substr(plain_from, index - plain_from));
    ++index;
    if (c == '"') {
      break;
    }
    // The scan stops at a quote, a backslash or a byte below hex 20, so what remains here is a raw
    // control character, which JSON wants escaped.
    if (c != '\\') {
      return std::unexpected(error(message::control_character));
    }
    if (auto escaped = parse_escape(out); !escaped) {
      return std::unexpected(std::move(escaped.error()));
    }
    plain_from = index;
  }
  // The scan lets bytes above hex 7F through unchecked, so the finished text is tested as a whole.
  // The error is therefore placed at the closing quote, not at the bad byte.
  if (!text_forms::is_valid_utf8(out)) {
    return std::unexpected(error(message::invalid_unicode));
  }
  return out;
}

Read<void> Reader::ignore_string_body() {
  while (true) {
    while (index < input.size()) {
      const auto c = static_cast<unsigned char>(input[index]);
      if (c == '"' || c == '\\' || c < 0x20) {
        break;
      }
      ++index;
    }
    if (index >= input.size()) {
      return std::unexpected(error(message::eof_string));
    }
    const char c = input[index++];
    if (c == '"') {
      return {};
    }
    if (c != '\\') {
      return std::unexpected(error(message::control_character));
    }
    if (index >= input.size()) {
      return std::unexpected(error(message::eof_string));
    }
    const char escape = input[index++];
    if (escape == 'u') {
      if (auto hex = decode_hex_escape(); !hex) {
        return std::unexpected(std::move(hex.error()));
      }
    } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
      return std::unexpected(error(message::invalid_escape));
    }
  }
}

// Checks a number's form without computing it, so "1e999" passes here though `read_number` refuses
// it. The caller has consumed any minus sign.
Read<void> Reader::ignore_number() {
  const auto digit_next = [this] {
    auto next = peek();
    return next && is_digit(*next);
  };
  // At the end of the input the 0 stands for no byte and leads to the invalid-number error below.
  const unsigned char first = index < input.size() ? static_cast<unsigned char>(input[index]) : 0;
  if (index < input.size()) {
    ++index;
  }
  if (first == '0') {
    if (digit_next()) {
      return std::unexpected(peek_error(message::invalid_number));
    }
  } else if (first >= '1' && first <= '9') {
    while (digit_next()) {
      eat_char();
    }
  } else {
    return std::unexpected(error(message::invalid_number));
  }
  if (peek() == '.') {
    eat_char();
    if (!digit_next()) {
      return std::unexpected(peek_error(message::invalid_number));
    }
    while (digit_next()) {
      eat_char();
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    eat_char();
    if (peek() == '+' || peek() == '-') {
      eat_char();
    }
    if (!digit_next()) {
      // The offending byte is taken first so that `error` points at it.
      if (index < input.size()) {
        ++index;
      }
      return std::unexpected(error(message::invalid_number));
    }
    while (digit_next()) {
      eat_char();
    }
  }
  return {};
}

// Skips one value of whatever kind, checking its syntax as it goes. A loop with its own record of
// open brackets replaces recursion. For `{"a":[1]}` that record grows to "{[", shrinks as the
// brackets close, and the value ends when it is empty.
Read<void> Reader::ignore_value() {
  // Open containers, innermost last; kept on the heap so that depth costs no
  // stack, and bounded like every other nesting.
  std::string open;
  // An error can return with containers still open, so the depth is saved here and put back on
  // both outcomes.
  const int depth_at_start = remaining_depth;
  auto result = [&]() -> Read<void> {
    while (true) {
      const auto next = parse_whitespace();
      if (!next) {
        return std::unexpected(peek_error(message::eof_value));
      }
      bool opened = false;
      switch (*next) {
      case 'n':
        eat_char();
        if (auto ok = parse_ident("ull"); !ok) {
          return ok;
        }
        break;
      case 't':
        eat_char();
        if (auto ok = parse_ident("rue"); !ok) {
          return ok;
        }
        break;
      case 'f':
        eat_char();
        if (auto ok = parse_ident("alse"); !ok) {
          return ok;
        }
        break;
      case '"':
        eat_char();
        if (auto ok = ignore_string_body(); !ok) {
          return ok;
        }
        break;
      case '[':
      case '{':
        if (auto ok = enter_nested(); !ok) {
          return ok;
        }
        open.push_back(static_cast<char>(*next));
        eat_char();
        // Right after an opening bracket a comma is not allowed, but the closing one is.
        opened = true;
        break;
      default:
        if (*next == '-') {
          eat_char();
          if (auto ok = ignore_number(); !ok) {
            return ok;
          }
        } else if (is_digit(*next)) {
          if (auto ok = ignore_number(); !ok) {
            return ok;
          }
        } else {
          return std::unexpected(peek_error(message::expected_value));
        }
      }
      // After a value (or an opening bracket), close what ends here and find
      // where the next value starts.
      bool accept_comma = !opened;
      // Several containers may end in a row, as in "]]}", so this goes on until a comma, a first
      // element or the end of the outermost value.
      while (true) {
        if (open.empty()) {
          return {};
        }
        const char frame = open.back();
        const auto after = parse_whitespace();
        if (!after) {
          return std::unexpected(peek_error(frame == '[' ? message::eof_list : message::eof_object));
        }
        if (*after == ',' && accept_comma) {
          // Nothing checks for a closing bracket after the comma here: "[1,]" fails above, where a
          // value must start, and `{"a":1,}` fails below, where a key must.
          eat_char();
          break;
        }
        if ((*after == ']' && frame == '[') || (*after == '}' && frame == '{')) {
          eat_char();
          open.pop_back();
          leave_nested();
          // The container just closed is itself a finished value, so a comma may follow it.
          accept_comma = true;
          continue;
        }
        if (accept_comma) {
          return std::unexpected(
              peek_error(frame == '[' ? message::expected_list_comma_or_end : message::expected_object_comma_or_end));
        }
        // Reached when a bracket has just opened and its first element comes next.
        break;
      }
      // In an object the key and colon are taken here, so the top of the loop deals with values
      // alone.
      if (open.back() == '{') {
        const auto key = parse_whitespace();
        if (!key) {
          return std::unexpected(peek_error(message::eof_object));
        }
        if (*key != '"') {
          return std::unexpected(peek_error(message::key_must_be_string));
        }
        eat_char();
        if (auto ok = ignore_string_body(); !ok) {
          return ok;
        }
        if (auto colon = parse_object_colon(); !colon) {
          return colon;
        }
      }
    }
  }();
  remaining_depth = depth_at_start;
  return result;
}

// Accepts the two literals and nothing that merely resembles them: 1 or "true" in quotes is a type
// error.
Read<bool> Reader::read_bool() {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_value));
  }
  if (*next == 't' || *next == 'f') {
    eat_char();
    const bool value = *next == 't';
    if (auto ok = parse_ident(value ? "rue" : "alse"); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    return value;
  }
  return std::unexpected(peek_invalid_type(expecting::boolean));
}

namespace {

// An integer of T: a float is the wrong type, an integer outside T's range
// the wrong value.
template <class T> Read<T> integer_of(const Reader& reader, Read<Number> number, std::string_view expected) {
  if (!number) {
    return std::unexpected(std::move(number.error()));
  }
  switch (number->kind) {
  case Number::Kind::unsigned_integer:
    // The comparison is made in 64 bits, before the cast, which would otherwise turn 300 into 44
    // for an 8-bit type.
    if (number->unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return static_cast<T>(number->unsigned_value);
    }
    break;
  case Number::Kind::negative_integer:
    // For an unsigned T this branch is left out, so a negative integer ends in the value error
    // below.
    if constexpr (std::is_signed_v<T>) {
      if (number->negative_value >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
        return static_cast<T>(number->negative_value);
      }
    }
    break;
  case Number::Kind::floating:
    // "-0" arrives as a float and is refused here, even for a signed T.
    return std::unexpected(reader.fix_position(invalid_type(number->unexpected(), expected)));
  }
  return std::unexpected(reader.fix_position(invalid_value(number->unexpected(), expected)));
}

} // namespace

// Returns the exact text of the next value, without white space around it, as a view into the
// input and not a copy: it must not outlive that text. The value is passed through `ignore_value`,
// so its syntax has been checked but strings and numbers have not been converted.
Read<std::string_view> Reader::raw_value() {
  if (!parse_whitespace()) {
    return std::unexpected(peek_error(message::eof_value));
  }
  const std::size_t start = index;
  if (auto skipped = ignore_value(); !skipped) {
    return std::unexpected(std::move(skipped.error()));
  }
  return input.substr(start, index - start);
}

Read<std::uint64_t> Reader::read_u64() {
  // The expected text is given twice: `read_number` uses it when no number is there, `integer_of`
  // when the number does not fit.
  return integer_of<std::uint64_t>(*this, read_number(expecting::u64), expecting::u64);
}

Read<std::uint8_t> Reader::read_u8() {
  return integer_of<std::uint8_t>(*this, read_number(expecting::u8), expecting::u8);
}

Read<std::uint16_t> Reader::read_u16() {
  return integer_of<std::uint16_t>(*this, read_number(expecting::u16), expecting::u16);
}

Read<std::uint32_t> Reader::read_u32() {
  return integer_of<std::uint32_t>(*this, read_number(expecting::u32), expecting::u32);
}

Read<std::int64_t> Reader::read_i64() {
  return integer_of<std::int64_t>(*this, read_number(expecting::i64), expecting::i64);
}

// Integers are accepted too, so "1" and "1.0" read alike. Beyond 2^53 an integer may be rounded to
// a neighbouring double.
Read<double> Reader::read_f64() {
  auto number = read_number(expecting::f64);
  if (!number) {
    return std::unexpected(std::move(number.error()));
  }
  switch (number->kind) {
  case Number::Kind::unsigned_integer:
    return static_cast<double>(number->unsigned_value);
  case Number::Kind::negative_integer:
    return static_cast<double>(number->negative_value);
  case Number::Kind::floating:
    break;
  }
  return number->float_value;
}

Read<std::string> Reader::read_string() {
  return read_identifier(expecting::string);
}

// Reads a string as `read_string` does, but lets the caller word what was expected, for instance
// when the text names a field or a variant.
Read<std::string> Reader::read_identifier(std::string_view expected) {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_value));
  }
  if (*next == '"') {
    eat_char();
    return parse_string_body();
  }
  return std::unexpected(peek_invalid_type(expected));
}

// Requires a null, in contrast to `take_null`, which lets another value stand.
Read<void> Reader::read_null() {
  const auto next = parse_whitespace();
  if (!next) {
    return std::unexpected(peek_error(message::eof_value));
  }
  if (*next == 'n') {
    eat_char();
    return parse_ident("ull");
  }
  return std::unexpected(peek_invalid_type(expecting::unit));
}

// Consumes a null if one comes next; otherwise it returns false with only white space skipped, and
// the caller reads the value itself. The end of the input gives false too, which leaves the error
// to that read. An "n" settles the matter: "nil" is an error, not false.
Read<bool> Reader::take_null() {
  if (parse_whitespace() != 'n') {
    return false;
  }
  eat_char();
  if (auto ok = parse_ident("ull"); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return true;
}

} // namespace settings::json
