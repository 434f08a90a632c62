/*
 * Checks the nesting guard for JSON text on both sides of its limit, with inputs built from runs
 * of brackets rather than written out.
 */
#include <text_forms/json_nesting.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using text_forms::json_nests_too_deep;
using text_forms::max_json_nesting;

// The runs are joined openers first, so nested(2) gives "[[]]", two levels deep.
std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

TEST(JsonNesting, CountsArraysAndObjectsButNotBracketsInStrings) {
  struct Case {
    const char* name;
    std::string text;
    bool too_deep;
  };
  const std::string at_limit = nested(max_json_nesting);
  // An escaped quote stands between the two runs of brackets. A scanner that took it for the end
  // of the string would go on to count the 200 braces behind it.
  const std::string quoted_brackets = "[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]";
  const Case cases[] = {
      {"an empty text", "", false},
      {"a flat object", R"({"a":1,"b":[1,2]})", false},
      {"arrays at the limit", at_limit, false},
      {"arrays one past the limit", nested(max_json_nesting + 1), true},
      {"objects and arrays mixed past the limit", "{\"a\":" + nested(max_json_nesting, '[', ']') + "}", true},
      {"many siblings at depth two", "[" + std::string(500, ' ') + "[],[],[]]", false},
      {"brackets inside a string with an escaped quote", quoted_brackets, false},
      {"sixty thousand levels", nested(60000), true},
      {"an unclosed run past the limit", std::string(max_json_nesting + 1, '{'), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_nests_too_deep(c.text), c.too_deep) << c.name;
  }
}

} // namespace
