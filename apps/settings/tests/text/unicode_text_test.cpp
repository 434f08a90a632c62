#include "text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string name;
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"ascii blanks and tabs", " \t alice \n", "alice"},
      {"no-break space, ideographic space and next line", "\u00a0\u3000bob\u0085", "bob"},
      {"inner white space stays", "  a b  ", "a b"},
      {"only white space", " \u2003\t\r\n", ""},
      {"empty", "", ""},
      {"zero-width space is not white space", "\u200bcarol\u200b", "\u200bcarol\u200b"},
      {"invalid bytes are text", " \xff dave \xfe ", "\xff dave \xfe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.name;
  }
}

TEST(ToLowerFull, UsesFullMappingsAndTheFinalSigmaRule) {
  struct Case {
    std::string name;
    std::string text;
    std::string lowered;
  };
  const std::vector<Case> cases = {
      {"ascii", "German", "german"},
      {"latin with caron", "Čeština", "čeština"},
      {"final sigma", "ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
      {"medial sigma stays small sigma", "ΣΑ", "σα"},
      {"one character becomes two", "İ", "i\u0307"},
      {"root locale, not Turkish", "I", "i"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower_full(c.text), c.lowered) << c.name;
  }
}

TEST(ToLowerAscii, LeavesEveryOtherCharacterAlone) {
  EXPECT_EQ(to_lower_ascii("WiFi ÄÖ Č 5G"), "wifi ÄÖ Č 5g");
}

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubsequenceOnce) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"valid text stays", "grüße ✓", "grüße ✓"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a\uFFFDb"},
      {"a truncated three-byte sequence is one subsequence",
       "a\xe2\x82"
       "b",
       "a\uFFFDb"},
      {"an overlong slash gives one per byte", "\xc0\xaf", "\uFFFD\uFFFD"},
      {"a surrogate gives one per byte", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"lead byte F5 and its continuation", "\xf5\x80", "\uFFFD\uFFFD"},
      {"the valid text after a broken sequence survives", "\xf0\x9f\x98ok", "\uFFFDok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.name;
  }
}

TEST(WithoutControlCharacters, DropsCcKeepsListedAndCountsScalars) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t limit;
    std::u32string kept;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"escape, carriage return, DEL and C1 go",
       "a\x1b[1mb\r\x7f"
       "\u0085c",
       100,
       U"",
       "a[1mbc"},
      {"tab and line feed kept when listed", "a\tb\nc\r", 100, U"\t\n", "a\tb\nc"},
      {"tab dropped when not listed", "a\tb", 100, U"", "ab"},
      {"the limit counts characters, not bytes", "ééééé", 3, U"", "ééé"},
      {"dropped characters do not count",
       "\x01\x02"
       "abc",
       2,
       U"",
       "ab"},
      {"non-breaking space is not a control", "a\u00a0b", 100, U"", "a\u00a0b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(without_control_characters(c.text, c.limit, c.kept), c.result) << c.name;
  }
}

TEST(FirstCharacters, CountsCharactersNotBytes) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"shorter than the limit", "abc", 5, "abc"},
      {"two-byte characters", "ééééé", 3, "ééé"},
      {"an ill-formed sequence is one character",
       "a\xff\xfe"
       "b",
       2,
       "a\xff"},
      {"zero", "abc", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_characters(c.text, c.limit), c.result) << c.name;
  }
}

} // namespace
} // namespace settings
