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

} // namespace
} // namespace settings
