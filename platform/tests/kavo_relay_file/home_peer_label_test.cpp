/*
 * Runs a table of candidate names for a home peer through the label check and compares each
 * verdict with the expected one.
 */
#include <kavo_relay/home_peer.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HomePeerLabel, AcceptsAndRefusesNames) {
  struct Case {
    std::string name;
    std::string label;
    bool valid;
  };
  // The blank case ends in U+3000, the ideographic space, so trimming has to know more than the
  // ASCII blanks.
  const std::vector<Case> cases = {
      {"a plain name", "Basement NAS", true},
      {"surrounding space is trimmed before the checks", "  NAS  ", true},
      {"blank", " \t\u3000", false},
      {"empty", "", false},
      {"64 characters", std::string(64, 'n'), true},
      {"65 characters", std::string(65, 'n'), false},
      {"64 characters with space around them", " " + std::string(64, 'n') + " ", true},
      {"64 two-byte characters count as 64",
       [] {
         // U+00E9 takes two bytes in UTF-8, so this label is 128 bytes but 64 characters; a limit
         // counted in bytes would refuse it.
         std::string s;
         for (int i = 0; i < 64; ++i) {
           s += "\u00e9";
         }
         return s;
       }(),
       true},
      {"a line break inside", "Home\nserver", false},
      {"a C1 control character", "Home\u0085x\u0080", false},
      {"invalid UTF-8", "Home \xff", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kavo_relay::home_peer::valid_home_peer_label(c.label), c.valid) << c.name;
  }
}

} // namespace
