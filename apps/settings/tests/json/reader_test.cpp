/*
 * Runs the JSON Reader over short inputs and checks the values it returns or the exact error text
 * with its line and column. A Reader moves forward through its input, so the tests use a new one
 * per input and, within one input, depend on the order of the calls.
 */
#include "json/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace settings::json;

// Turns success into a fixed text, so an input that should have failed shows up as a plain string
// mismatch.
template <typename T> std::string error_of(const Read<T>& read) {
  return read ? std::string("(value)") : read.error().display();
}

TEST(JsonReader, ClassifiesNumbersAsUnsignedNegativeOrFloat) {
  Reader unsigned_reader("18446744073709551615");
  EXPECT_EQ(*unsigned_reader.read_u64(), UINT64_MAX);
  Reader negative("-9223372036854775808");
  EXPECT_EQ(*negative.read_i64(), INT64_MIN);
  // One below INT64_MIN no longer fits an integer, so it is classed as a float and refused as the
  // wrong type. Column 20 is the last of its 20 characters.
  Reader below("-9223372036854775809");
  EXPECT_EQ(error_of(below.read_i64()),
            "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 20");
  // An integer can't hold a negative zero, so the sign survives only if "-0" is read as a float.
  Reader minus_zero("-0");
  const double zero = *minus_zero.read_f64();
  EXPECT_TRUE(zero == 0.0 && std::signbit(zero));
  Reader exact("0.1e1");
  EXPECT_EQ(*exact.read_f64(), 1.0);
  Reader denormal("4.9e-324");
  EXPECT_EQ(*denormal.read_f64(), 5e-324);
}

TEST(JsonReader, RefusesMalformedNumbers) {
  // At the end of input the column is that of the last byte; otherwise it is that of the offending
  // byte, so "-" gives column 1 and "-x" column 2.
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"-1e99999999999999", "number out of range at line 1 column 17"},
  };
  for (const auto& c : cases) {
    Reader reader(c.input);
    EXPECT_EQ(error_of(reader.read_f64()), c.error) << c.input;
  }
}

TEST(JsonReader, SkipsAnyValueAndChecksItsSyntax) {
  Reader fine(R"({"a":[1,-2.5e3,"x\u0041",true,false,null,{}],"b":{"c":[]}} ,)");
  EXPECT_TRUE(fine.ignore_value().has_value());
  // The skip must stop right after the closing brace, leaving the blank and the comma for the
  // caller.
  EXPECT_EQ(fine.parse_whitespace(), ',');

  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"[1,]", "expected value at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
  };
  for (const auto& c : cases) {
    Reader reader(c.input);
    EXPECT_EQ(error_of(reader.ignore_value()), c.error) << c.input;
  }
}

TEST(JsonReader, ReadsStringsWithEscapesAndChecksUtf8) {
  // The surrogate pair D83D DE00 combines to U+1F600, which is the four bytes F0 9F 98 80 in
  // UTF-8.
  Reader reader(R"("\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00")");
  EXPECT_EQ(*reader.read_string(), "\"\\/\b\f\n\r\té\xF0\x9F\x98\x80");
  Reader lone_low(R"("\udc00")");
  EXPECT_EQ(error_of(lone_low.read_string()), "lone leading surrogate in hex escape at line 1 column 7");
  // The error comes only after the second escape is read and turns out not to be a low surrogate:
  // one quote and two escapes of 6 make column 13.
  Reader unpaired(R"("\ud800\u0041")");
  EXPECT_EQ(error_of(unpaired.read_string()), "lone leading surrogate in hex escape at line 1 column 13");
  Reader cut(R"("\u12)");
  EXPECT_EQ(error_of(cut.read_string()), "EOF while parsing a string at line 1 column 5");
  Reader open("\"abc");
  EXPECT_EQ(error_of(open.read_string()), "EOF while parsing a string at line 1 column 4");
}

TEST(JsonReader, PlacesErrorsByLineAndByteColumn) {
  Reader reader("[\n  true,\n  é?]");
  // Consumes the opening bracket, which has_next_element expects to be gone already. The same flag
  // then goes to both calls, and the second has to pass the comma.
  reader.eat_char();
  bool first = true;
  ASSERT_TRUE(*reader.has_next_element(first));
  ASSERT_TRUE(reader.read_bool().has_value());
  ASSERT_TRUE(*reader.has_next_element(first));
  EXPECT_EQ(error_of(reader.read_bool()), "expected value at line 3 column 3");
}

} // namespace
