/*
 * Pins down which ids parse_key_action reads as a key action and which codes it gets from them. A
 * table of ids covers the prefix, the name and the slash-separated list of byte codes, and a
 * second test looks at the name. Refusal is an empty result, so codes are compared only for ids
 * that parsed.
 */
#include <widget/key_action.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavo_ui::parse_key_action;

TEST(KeyAction, AcceptsAndRefusesIds) {
  struct Case {
    std::string id;
    bool accepted;
    std::vector<std::uint8_t> codes;
  };
  // Codes are judged by value, not by digit count: the long zero-padded 255 is accepted, while 256
  // does not fit a byte. One leading plus sign is allowed, a space before or after the number is
  // not.
  const std::vector<Case> cases = {
      {"kavo.key-action:toggle:13", true, {13}},
      {"kavo.key-action::0/255", true, {0, 255}},
      {"kavo.key-action:x:+7", true, {7}},
      {"kavo.key-action:x:007/0", true, {7, 0}},
      {"kavo.key-action:x:0000000000000000000255", true, {255}},
      {"kavo.key-action:toggle", false, {}},
      {"kavo.key-action:toggle:", false, {}},
      {"kavo.key-action:toggle:1//2", false, {}},
      {"kavo.key-action:toggle:1/", false, {}},
      {"kavo.key-action:toggle:256", false, {}},
      {"kavo.key-action:toggle:-1", false, {}},
      {"kavo.key-action:toggle:+", false, {}},
      {"kavo.key-action:toggle:++1", false, {}},
      {"kavo.key-action:x: 7", false, {}},
      {"kavo.key-action:x:7 ", false, {}},
      {"kavo.key-action:a:b:7", false, {}},
      {"kavo.key-action:x:0x10", false, {}},
      {"KAVO.key-action:x:1", false, {}},
      {"kavo.key-action", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_key_action(c.id);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.id;
    if (parsed) {
      EXPECT_EQ(parsed->codes, c.codes) << c.id;
    }
  }
}

TEST(KeyAction, TheNameIsTheTextBeforeTheFirstColonAndIsNotExamined) {
  auto parsed = parse_key_action("kavo.key-action:any name at all!:1/2/3");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->name, "any name at all!");
  EXPECT_EQ(parsed->codes, (std::vector<std::uint8_t>{1, 2, 3}));
}

} // namespace
