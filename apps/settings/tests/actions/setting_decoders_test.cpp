/*
 * Checks the three decoders that turn action arguments into a SetSetting payload for the key they
 * were made with. The switch reads "value", while the text and choice decoders read "choice". A
 * missing argument does not fail but gives a fallback: false, the empty text, or the choice
 * decoder's own default.
 */
#include "actions/setting_decoders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;

ActionArgs with(std::string name, nlohmann::ordered_json value) {
  ActionArgs args;
  args.set(std::move(name), std::move(value));
  return args;
}

TEST(SettingDecoders, ReadTheirArgumentOrFallBack) {
  const SettingSwitchDecoder sticky{"a11y.sticky_keys"};
  const SettingTextDecoder search{"shortcuts.search"};
  // The fallback comes first and the key second. Both are strings, so swapping them would still
  // compile.
  const SettingChoiceDecoder theme{"Dark", "appearance.theme"};
  const struct {
    const char* name;
    // The three decoders are unrelated types; std::function lets them share one table.
    std::function<kavo_actions::EncodedAction(const ActionArgs&)> decoder;
    ActionArgs args;
    std::string payload;
  } cases[] = {
      {"switch on", sticky, with("value", true), R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":true}}})"},
      {"switch without value", sticky, {}, R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":false}}})"},
      {"shortcut",
       search,
       with("choice", "Super+S"),
       R"({"SetSetting":{"key":"shortcuts.search","value":{"Text":"Super+S"}}})"},
      {"shortcut without choice", search, {}, R"({"SetSetting":{"key":"shortcuts.search","value":{"Text":""}}})"},
      {"choice", theme, with("choice", "Nord"), R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Nord"}}})"},
      {"choice without choice", theme, {}, R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})"},
      {"choice of another type",
       theme,
       with("choice", 3),
       R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})"},
  };
  // An argument of the wrong type is treated like a missing one: the number 3 as a choice encodes
  // "Dark", not "3".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto encoded = c.decoder(c.args);
    EXPECT_EQ(encoded.operation_type, "settings.action");
    EXPECT_EQ(encoded.payload, c.payload);
  }
}

} // namespace
