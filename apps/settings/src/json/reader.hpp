#pragma once
// A strict streaming JSON reader for typed documents.
//
// It reads one value at a time, as the peers that exchange operation
// documents with this program do, and fails as they do: the same checks in
// the same order, the same messages and the same position suffix
// (" at line L column C", both from 1, columns in bytes). Callers build typed readers from its pieces: containers,
// keys, numbers classified as unsigned, negative or floating, strings validated as UTF-8, and a skip for values nobody
// asked for. Nesting deeper than 127 levels fails with "recursion limit exceeded", skipped values included.

#include <text_forms/debug_quote.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace settings::json {

struct ReadError {
  std::string message;
  // Zero until the error is placed; a placed error has line >= 1.
  std::size_t line = 0;
  std::size_t column = 0;

  // The message and, once placed, " at line L column C".
  std::string display() const;
};

template <typename T> using Read = std::expected<T, ReadError>;

// Message texts of the reader.
namespace message {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_unicode = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
} // namespace message

// Expectation texts of the primitive types.
namespace expecting {
inline constexpr std::string_view boolean = "a boolean";
inline constexpr std::string_view string = "a string";
inline constexpr std::string_view u8 = "u8";
inline constexpr std::string_view u16 = "u16";
inline constexpr std::string_view u32 = "u32";
inline constexpr std::string_view u64 = "u64";
inline constexpr std::string_view i64 = "i64";
inline constexpr std::string_view f64 = "f64";
inline constexpr std::string_view unit = "unit";
} // namespace expecting

// Semantic failures, not yet placed (the reader places them).
ReadError custom_error(std::string message);
ReadError invalid_type(std::string_view unexpected, std::string_view expected);
ReadError invalid_value(std::string_view unexpected, std::string_view expected);
ReadError invalid_length(std::size_t length, std::string_view expected);
ReadError unknown_variant(std::string_view name, std::span<const std::string_view> expected);
ReadError unknown_field(std::string_view name, std::span<const std::string_view> expected);
ReadError duplicate_field(std::string_view name);
ReadError missing_field(std::string_view name);

// A text in double quotes with debug escapes, as diagnostics and messages
// quote texts.
using text_forms::debug_quote;
// How a found string is named in an invalid-type message: string "x".
std::string unexpected_string(std::string_view text);

// A number as the document spells it: a non-negative integer that fits 64
// bits, a negative one that fits, or else a float ("-0", "1.0", "1e2" and
// integers past the 64-bit range are floats).
struct Number {
  enum class Kind { unsigned_integer, negative_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double float_value = 0;

  // "integer `5`", "integer `-5`" or "floating point `80.0`".
  std::string unexpected() const;
};

class Reader {
public:
  explicit Reader(std::string_view input);

  // The next byte without taking it; none at the end.
  std::optional<unsigned char> peek() const;
  // Skips space, tab, line feed and carriage return, then peeks.
  std::optional<unsigned char> parse_whitespace();
  void eat_char();

  // Places an error at the last byte taken, or at the byte peeked.
  ReadError error(std::string_view message) const;
  ReadError peek_error(std::string_view message) const;
  // Places an error that has no position yet at the last byte taken.
  ReadError fix_position(ReadError error) const;

  // Entering an array or object: fails past the depth limit.
  Read<void> enter_nested();
  void leave_nested();

  // Only white space may follow the value.
  Read<void> end();

  // Arrays: whether another element follows (taking its comma), and the
  // closing bracket.
  Read<bool> has_next_element(bool& first);
  Read<void> end_seq();
  // Objects: the next key (none at the closing brace), the colon, the
  // closing brace.
  Read<std::optional<std::string>> next_key(bool& first);
  Read<void> parse_object_colon();
  Read<void> end_map();

  // Describes the value ahead as an invalid type for the expectation; the
  // value is taken when it is a scalar.
  ReadError peek_invalid_type(std::string_view expected);
  // Skips one value of any kind.
  Read<void> ignore_value();
  // Skips one value of any kind and gives its text as the document spells it.
  Read<std::string_view> raw_value();

  // Typed values. A string is checked to be UTF-8.
  Read<bool> read_bool();
  Read<std::uint8_t> read_u8();
  Read<std::uint16_t> read_u16();
  Read<std::uint32_t> read_u32();
  Read<std::uint64_t> read_u64();
  Read<std::int64_t> read_i64();
  Read<double> read_f64();
  Read<std::string> read_string();
  Read<void> read_null();
  // A string where an identifier (variant or key name) is expected.
  Read<std::string> read_identifier(std::string_view expected);
  // Takes a null and answers true, else answers false and takes nothing.
  Read<bool> take_null();

private:
  Read<void> parse_ident(std::string_view rest);
  Read<Number> read_number(std::string_view expected);
  Read<Number> parse_integer(bool positive, std::size_t start);
  Read<Number> parse_float_tail(std::size_t start);
  Read<double> float_from_text(std::size_t start);
  Read<std::string> parse_string_body();
  Read<void> parse_escape(std::string& out);
  Read<std::uint16_t> decode_hex_escape();
  Read<void> ignore_string_body();
  Read<void> ignore_number();
  std::size_t position_column(std::size_t index, std::size_t& line) const;

  std::string_view input;
  std::size_t index = 0;
  int remaining_depth = 128;
};

} // namespace settings::json
