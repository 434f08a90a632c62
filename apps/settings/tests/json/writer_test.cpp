#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace settings::json;

TEST(JsonWriter, EscapesOnlyWhatJsonNeeds) {
  EXPECT_EQ(quote(std::string("\"\\\b\f\n\r\t\x01\x1f\x7f/é\0", 14)),
            "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/é\\u0000\"");
}

TEST(JsonWriter, ReplacesMalformedUtf8) {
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
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.written.substr(1, c.written.size() - 2));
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
