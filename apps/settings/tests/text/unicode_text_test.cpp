/*
 * Pins down the helpers that trim, lower-case, order, repair, strip and cut UTF-8 text. Tables of
 * cases give the exact expected strings, including input with broken bytes, which trimming and
 * cutting keep and lossy decoding replaces. The ordering helper has no table of its own: it is
 * held to the result of lower-casing both texts and comparing them, first over pairs of chosen
 * texts and then over each character beyond ASCII.
 */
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
      {"white space beyond ASCII after the last ASCII letter", "\u016ax\u00a0\u016a\u2003 ", "\u016ax\u00a0\u016a"},
      {"no ASCII at all", "\u3000\u016a\u00a0\u016b\u00a0", "\u016a\u00a0\u016b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.name;
    // Blank has to mean the same as "nothing left after trimming": the empty text is blank, a lone
    // zero-width space would not be.
    EXPECT_EQ(is_blank(c.text), c.trimmed.empty()) << c.name;
  }
}

TEST(ToLowerFull, UsesFullMappingsAndTheFinalSigmaRule) {
  struct Case {
    std::string name;
    std::string text;
    std::string lowered;
  };
  // A capital sigma becomes ς at the end of a word and σ elsewhere, so lower-casing needs the
  // neighbouring letters. "İ" grows from two bytes to three, so the result can be longer than the
  // input.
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

TEST(LowerFullLess, OrdersAsTheLowerCasedTextsCompare) {
  // Shared beginnings beyond ASCII, characters that lower-case to ASCII or to
  // two characters, sigmas whose form depends on what follows, broken bytes.
  const std::vector<std::string> texts = {
      "",
      "a",
      "A",
      "ab",
      "English (US) \u2014 English (Dvorak)",
      "English (US) \u2014 english (intl.)",
      "english (us) \u2014 English (Dvorak) ",
      "Latvian \u2014 Latvian (ergonomic, \u016aGJRMV)",
      "Latvian \u2014 Latvian (ergonomic, UGJRMV)",
      "Latvian \u2014 Latvian (ergonomic, \u016bgjrmv)",
      "\u212a",
      "k",
      "l",
      "\u0130x",
      "i",
      "i\u0307x",
      "\u03a3",
      "\u03c3",
      "\u03c2",
      "\u039f\u03a3",
      "\u039f\u03a3\u0391",
      "\u03bf\u03c2",
      "\u03bf\u03c3\u03b1",
      "\xff",
      "\xff"
      "a",
      "\xef\xbf\xbd",
      "\u00e9",
      "\u00c9t\u00e9",
      "\u00e9T\u00c9",
      "\U0001f600",
  };
  // The pairs include each text with itself and both orders of two different texts. "a" and "A"
  // lower-case to the same text, so neither may come before the other.
  for (const auto& first : texts) {
    for (const auto& second : texts) {
      EXPECT_EQ(lower_full_less(first, second), to_lower_full(first) < to_lower_full(second))
          << first << " / " << second;
    }
  }
}

// Every character against DEL, the last ASCII character: only a character
// whose lower case starts with an ASCII letter comes before it.
TEST(LowerFullLess, KnowsWhichCharactersLowerCaseToAsciiWithoutAskingForEach) {
  std::string all;
  std::vector<std::string> characters;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form, so they would test the handling
    // of broken bytes instead.
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    std::string text;
    // Two bytes carry 5 and 6 bits. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, which is C3 A9.
    if (c < 0x800) {
      text = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+212A becomes E2 84 AA.
      text = {static_cast<char>(0xE0 | (c >> 12)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
      text = {static_cast<char>(0xF0 | (c >> 18)),
              static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    // The space also shields a character from its neighbours: a sigma directly after a letter
    // could take its final form, which it does not have alone.
    all += text + " ";
    characters.push_back(std::move(text));
  }
  // One call for all: a space never lower-cases to anything else, and no
  // character beyond ASCII holds its byte.
  std::string lowered = to_lower_full(all);
  std::size_t at = 0;
  for (const auto& character : characters) {
    // The lowered pieces come back in the order of the characters, so one walk from space to space
    // pairs them up, whatever length each piece has now.
    std::size_t end = lowered.find(' ', at);
    // Without a stop here, npos + 1 would wrap to 0 and the walk would start again from the
    // beginning.
    ASSERT_NE(end, std::string::npos);
    std::string lower_case = lowered.substr(at, end - at);
    at = end + 1;
    // U+212A lower-cases to "k" (0x6B) and sorts before DEL, while "é" starts with 0xC3 and sorts
    // after it. Both directions are asked, since a wrong shortcut could show in just one.
    EXPECT_EQ(lower_full_less("\x7f", character), std::string("\x7f") < lower_case) << character;
    EXPECT_EQ(lower_full_less(character, "\x7f"), lower_case < std::string("\x7f")) << character;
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
  // E2 82 is a good start cut short, so it is replaced as a unit. C0 can't start a sequence and A0
  // can't follow ED, so there each byte is replaced by itself.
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
  // An escape sequence loses just its escape character, and "[1m" stays as text. U+0085 is a
  // control character too, although it lies beyond ASCII. The limit applies to what is kept:
  // "\x01\x02abc" with limit 2 gives "ab", not an empty text.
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
  // Broken bytes are counted but returned as they were: with limit 2 the result ends in the raw
  // \xff, not in U+FFFD.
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
