/*
 * Checks the JSON text that quote and the append functions produce: which characters are escaped,
 * how malformed UTF-8 is replaced, and the integer limits. Valid UTF-8 passes through unchanged.
 */
#include "json/writer.hpp"

#include <kavo_test/utf8_cases.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace settings::json;

TEST(JsonWriter, EscapesOnlyWhatJsonNeeds) {
  // The explicit length of 14 bytes keeps the final NUL, which a plain literal would lose. DEL,
  // the slash and é must come out unescaped.
  EXPECT_EQ(quote(std::string("\"\\\b\f\n\r\t\x01\x1f\x7f/é\0", 14)),
            "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/é\\u0000\"");
}

TEST(JsonWriter, ReplacesMalformedUtf8) {
  // Each of these malformed sequences gives one U+FFFD per byte, so F4 90 80 80 becomes four of
  // them.
  const struct {
    std::string input;
    std::string written;
  } cases[] = {
      {"a\xff", "\"a\xEF\xBF\xBD\""},
      {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // overlong
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // surrogate
      {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xe6\x97", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}, // cut short
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.input), c.written);
  }
}

// The printer of settings.json and the text field judge the same table.
TEST(JsonWriter, WritesTextAsIsExactlyWhenItIsUtf8) {
  for (const auto& c : kavo_test::utf8_cases()) {
    const std::string text = "a" + c.bytes + "b";
    const std::string written = quote(text);
    EXPECT_EQ(written == "\"" + text + "\"", c.valid) << c.name;
    // Holds only while no valid entry of the table contains U+FFFD itself.
    EXPECT_EQ(written.find("\xEF\xBF\xBD") != std::string::npos, !c.valid) << c.name;
  }
}

TEST(JsonWriter, WritesIntegersAndBooleans) {
  std::string out;
  append_u64(out, UINT64_MAX);
  out += ',';
  append_i64(out, INT64_MIN);
  out += ',';
  append_bool(out, false);
  EXPECT_EQ(out, "18446744073709551615,-9223372036854775808,false");
}

} // namespace
