/*
 * Runs the UTF-8 validator and the sequence measurer over a table of cases shared through
 * kavo_test, then over a few edge inputs.
 */
#include <text_forms/utf8.hpp>

#include <kavo_test/utf8_cases.hpp>

#include <gtest/gtest.h>

namespace {

using text_forms::is_valid_utf8;
using text_forms::utf8_sequence_length;

TEST(Utf8, JudgesTheSharedTable) {
  for (const auto& c : kavo_test::utf8_cases()) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
    EXPECT_EQ(is_valid_utf8("a" + c.bytes + "b"), c.valid) << c.name << " between letters";
    // The whole size is expected, so a valid entry of the table has to be one sequence; two
    // characters would fail here.
    EXPECT_EQ(utf8_sequence_length(c.bytes), c.valid ? c.bytes.size() : 0u) << c.name;
  }
}

TEST(Utf8, MeasuresOnlyTheFirstSequence) {
  EXPECT_EQ(utf8_sequence_length(""), 0u);
  EXPECT_EQ(utf8_sequence_length(std::string_view("\0x", 2)), 1u);
  EXPECT_EQ(utf8_sequence_length("\xE2\x82\xAC\xFF"), 3u);
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8(std::string_view("a\0b", 3)));
}

} // namespace
