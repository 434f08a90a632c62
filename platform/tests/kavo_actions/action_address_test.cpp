/*
 * Checks that an address turns into one text of the form resource#action and back, that malformed
 * texts are refused, and how the debug form looks.
 */
#include <kavo_actions/action_address.hpp>

#include <gtest/gtest.h>

namespace {

using kavo_actions::ActionAddress;

TEST(ActionAddress, EncodesReadablyAndDecodesBack) {
  // A # inside either part becomes %23, so the one bare # left is the separator. The explicit
  // length 14 keeps the NUL and the x after it in the string.
  const struct {
    ActionAddress address;
    const char* encoded;
  } cases[] = {
      {{"settings.section:network", "open"}, "settings.section:network#open"},
      {{"settings.printer:Office Laser#2", "set-default"}, "settings.printer:Office%20Laser%232#set-default"},
      {{"settings.wifi:Café 100%", "forget"}, "settings.wifi:Caf%C3%A9%20100%25#forget"},
      {{"a/b?c=d&e", "x#y"}, "a/b?c=d&e#x%23y"},
      {{"", ""}, "#"},
      {{std::string("tab\there\nnul\0x", 14), "日本"}, "tab%09here%0Anul%00x#%E6%97%A5%E6%9C%AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address.encode(), c.encoded);
    EXPECT_EQ(ActionAddress::decode(c.encoded), c.address) << c.encoded;
  }
}

// Covers a missing separator, a second one, and percent escapes that are cut short or not
// hexadecimal.
TEST(ActionAddress, RefusesTextsNotOfItsForm) {
  for (const char* text : {"no-separator", "a#b#c", "a%2#b", "a%zz#b", "a#b%"}) {
    EXPECT_FALSE(ActionAddress::decode(text).has_value()) << text;
  }
}

TEST(ActionAddress, HasADebugForm) {
  EXPECT_EQ((ActionAddress{"settings.section:network", "wifi"}).debug_text(),
            R"(ActionAddress { resource: "settings.section:network", action: "wifi" })");
}

} // namespace
