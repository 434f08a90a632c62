/*
 * Compares the quoting helper and the errno helper with exact expected texts.
 */
#include <text_forms/debug_quote.hpp>
#include <text_forms/errno_text.hpp>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(DebugQuote, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The NUL case needs the constructor with a length, since a plain "\0" literal would give an
  // empty string. Raw literals on the right keep their backslashes as characters of the expected
  // text.
  const std::vector<Case> cases = {
      {"wifi", R"("wifi")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"é ☃", "\"é ☃\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_forms::debug_quote(c.text), c.quoted) << c.quoted;
  }
}

TEST(ErrnoText, IsTheSystemsMessage) {
  EXPECT_EQ(text_forms::errno_text(ENOENT), "No such file or directory");
  EXPECT_EQ(text_forms::errno_text(EACCES), "Permission denied");
}

} // namespace
