/*
 * Checks that text limits are measured in characters rather than bytes. One table drives both the
 * counter and the limit check, so the two are held to the same idea of a character. The limit
 * check returns a message for text past the bound and nothing for text at it.
 */
#include "text/text_bounds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

TEST(TextBounds, CountsCharactersNotBytes) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t characters;
    bool within_names;
  };
  // Literals are split after a hex escape because "\xfeb" would be read as one escape. At the
  // bound, four-byte characters take 1024 bytes and still pass.
  const std::vector<Case> cases = {
      {"empty", "", 0, true},
      {"ascii at the bound", std::string(name_max_characters, 'a'), name_max_characters, true},
      {"ascii one past the bound", std::string(name_max_characters + 1, 'a'), name_max_characters + 1, false},
      {"two-byte letters at the bound", repeated("\u00e9", name_max_characters), name_max_characters, true},
      {"four-byte characters at the bound", repeated("\U0001F600", name_max_characters), name_max_characters, true},
      {"four-byte characters past the bound",
       repeated("\U0001F600", name_max_characters + 1),
       name_max_characters + 1,
       false},
      {"bytes that are not UTF-8 count one each",
       "a\xff\xfe"
       "b",
       4,
       true},
      {"a name of twenty thousand characters", std::string(20000, 'n'), 20000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(character_count(c.text), c.characters) << c.name;
    const auto refused = longer_than(c.text, "Provider name", name_max_characters);
    EXPECT_EQ(refused.has_value(), !c.within_names) << c.name;
    if (refused) {
      // The 256 is spelled out, so changing name_max_characters fails here.
      EXPECT_EQ(*refused, "Provider name is longer than 256 characters") << c.name;
    }
  }
}

} // namespace
} // namespace settings
