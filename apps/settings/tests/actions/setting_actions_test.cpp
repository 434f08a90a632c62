/*
 * Checks the two builders that describe a boolean setting as an action. The toggle takes no
 * arguments, since its label and payload are fixed from the current value when it is built; the
 * other asks the caller for the value. Both encode to a SetSetting payload under
 * "settings.action".
 */
#include "actions/setting_actions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;

// With a current value of true the label says "Turn off" and the payload carries false. The spec
// holds the value it was built with, so it has to be built again once the setting changes.
TEST(SettingToggleAction, NamesTheNextStepAndWritesTheOppositeValue) {
  const struct {
    bool current;
    std::string label;
    std::string payload;
  } cases[] = {
      {true, "Turn off high contrast", R"({"SetSetting":{"key":"a11y.high_contrast","value":{"Bool":false}}})"},
      {false, "Turn on high contrast", R"({"SetSetting":{"key":"a11y.high_contrast","value":{"Bool":true}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto spec = setting_toggle_action("high_contrast", "a11y.high_contrast", c.current, "high contrast");
    EXPECT_EQ(spec.id, "high_contrast");
    EXPECT_EQ(spec.label, c.label);
    EXPECT_TRUE(spec.params.empty());
    EXPECT_EQ(spec.encode(ActionArgs{}), (kavo_actions::EncodedAction{"settings.action", c.payload}));
  }
}

TEST(BoolSettingAction, TakesARequiredBooleanValue) {
  const auto spec = bool_setting_action("sticky_keys", "Sticky keys", "a11y.sticky_keys");
  // The checks below index params[0], so a wrong count must end the test here.
  ASSERT_EQ(spec.params.size(), 1u);
  EXPECT_EQ(spec.params[0].name, "value");
  EXPECT_EQ(spec.params[0].description, "Whether this setting is on");
  EXPECT_EQ(spec.params[0].kind, kavo_actions::ParamKind::boolean);
  EXPECT_EQ(spec.params[0].required, 1);
  // The parameter's own description differs from the one in the input schema, and both texts are
  // pinned.
  EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input)["description"], "On or off");

  ActionArgs on;
  on.set("value", true);
  EXPECT_EQ(spec.encode(on).payload, R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":true}}})");
  // The decoder's own fallback; the argument check refuses such a call first.
  EXPECT_EQ(spec.encode(ActionArgs{}).payload, R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":false}}})");
  // build_json checks the arguments before encoding, so a call without "value" gives no action
  // instead of silently turning the setting off.
  EXPECT_FALSE(kavo_actions::ActionSpec::build_json(spec, ActionArgs{}).has_value());
}

} // namespace
