/*
 * Checks that the four ways of making a SetSetting action encode to the same JSON shape. The value
 * is tagged Bool or Text by the constructor used, and how the text was passed in, borrowed, owned
 * or cloned, leaves no trace in the payload.
 */
#include "actions/settings_action_encoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace settings;

TEST(SettingsActionConstructors, MakeSetSettingWithBoolOrText) {
  // A named string for the cloning constructor, which is given an lvalue; set_string gets a
  // temporary instead.
  const std::string owned = "Nord";
  const struct {
    const char* name;
    SettingsAction action;
    std::string payload;
  } cases[] = {
      {"bool",
       settings_action::set_bool("a11y.sticky_keys", true),
       R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":true}}})"},
      {"borrowed text",
       settings_action::set_text("appearance.theme", "Dark"),
       R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})"},
      {"owned text",
       settings_action::set_string("appearance.theme", std::string("Light")),
       R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Light"}}})"},
      {"cloned text",
       settings_action::set_text_cloned("appearance.theme", owned),
       R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Nord"}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the namespace together with the payload, as a handler is looked up by the first and
    // decodes the second.
    EXPECT_EQ(encode_settings_action(c.action), (kavo_actions::EncodedAction{"settings.action", c.payload}));
  }
}

} // namespace
