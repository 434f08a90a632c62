/*
 * Covers the way from a control's value to a checked invocation. An encoder turns the value into
 * named arguments, find_typed_binding looks up an action on a resource node and pairs its spec
 * with that encoder, and the binding's invocation() encodes a value and tests it against the spec.
 * Small hand-made nodes stand in for real settings pages.
 */
#include "actions/control_bindings.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::ActionError;
using kavo_actions::ActionSpec;
using kavo_actions::EncodedAction;
using kavo_actions::Resource;

// Returns its own payload whatever the arguments are, which lets a test tell apart two specs that
// share an id.
struct FixedDecoder {
  std::string payload;
  EncodedAction operator()(const ActionArgs&) const { return {"settings.network-operation", payload}; }
};

// The action id is "wifi" for any payload, so two of these on one node compete for the same
// lookup.
ActionSpec toggle_spec(std::string payload) {
  return typed_input_action("wifi",
                            "Set Wi-Fi power",
                            "On or off on this device",
                            1,
                            "settings.network-operation",
                            {boolean_param(enabled_description)},
                            FixedDecoder{std::move(payload)});
}

TEST(ValueEncoders, GiveOneArgument) {
  // JSON has no text for NaN or infinity, so both show as null in the dump. The encoder itself
  // does not refuse them; the check comes later, in invocation().
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The single argument is called "value", "choice" or "percent" by the fixed encoders.
  // encode_named_text takes the name first and returns an encoder, hence the two calls in the last
  // row.
  const struct {
    const char* name;
    ActionArgs args;
    std::string json;
  } cases[] = {
      {"bool", encode_bool_value(true), R"({"value":true})"},
      {"number", encode_number_value(0.5), R"({"value":0.5})"},
      {"not a number", encode_number_value(nan), R"({"value":null})"},
      {"infinity", encode_number_value(std::numeric_limits<double>::infinity()), R"({"value":null})"},
      {"choice", encode_choice("Balanced"), R"({"choice":"Balanced"})"},
      {"percent", encode_percent("80%"), R"({"percent":"80%"})"},
      {"named text", encode_named_text("label")("us"), R"({"label":"us"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.args.values.dump(), c.json);
  }
}

TEST(FindTypedBinding, BindsTheFirstActionOfTheNodeItself) {
  // "pause" sits on the child and not on the node that is searched, which sets up the failing
  // lookup below.
  Resource child = Resource::with_action(new_resource("settings.printer:a", "settings.printer", "A"),
                                         *unit_action_spec("pause", "Pause", 1, "settings.printer-operation", "a"));
  Resource node = new_resource("settings.section:network", "settings.section", "Network");
  node = Resource::with_action(std::move(node), toggle_spec("first"));
  node = Resource::with_action(std::move(node), toggle_spec("second"));
  node = Resource::with_child(std::move(node), std::move(child));

  auto binding = find_typed_binding(node, "wifi", encode_bool_value);
  ASSERT_TRUE(binding.has_value());
  EXPECT_EQ(binding->resource_id, "settings.section:network");
  EXPECT_EQ(binding->action_id, "wifi");
  // Both actions answer to "wifi"; the payload shows that the one added first was taken.
  EXPECT_EQ(binding->spec.encode({}).payload, "first");

  auto missing = find_typed_binding(node, "pause", encode_bool_value);
  ASSERT_FALSE(missing.has_value());
  // The search does not go down into children, and the error names the node that was searched, not
  // the child that has the action.
  EXPECT_EQ(missing.error(), ActionError::not_found("settings.section:network", "pause"));

  // The encoder is a callable made at run time, so the value type is named in the call, unlike
  // with the plain functions above.
  auto named = find_typed_binding<std::string>(node, "wifi", encode_named_text("label"));
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ((*named->encoder)("us").values.dump(), R"({"label":"us"})");
}

TEST(ActionBindingInvocation, ChecksTheArgumentsAgainstTheSpec) {
  Resource node = Resource::with_action(new_resource("settings.section:sound", "settings.section", "Sound"),
                                        typed_input_action("volume",
                                                           "Set volume",
                                                           "A value from 0 to 1",
                                                           1,
                                                           "settings.audio-operation",
                                                           {number_param()},
                                                           FixedDecoder{"{}"}));
  auto binding = find_typed_binding(node, "volume", encode_number_value);
  ASSERT_TRUE(binding.has_value());

  // 0.25 lies within the range of number_param, 0 to 1, so the binding hands out an invocation
  // with its own resource and action ids.
  auto accepted = binding->invocation(0.25);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->resource_id, "settings.section:sound");
  EXPECT_EQ(accepted->action_id, "volume");
  EXPECT_EQ(accepted->args.values.dump(), R"({"value":0.25})");

  // The encoder accepts NaN, but the spec asks for a number from 0 to 1. The caller gets an error
  // and no invocation, so such a value does not get as far as being run.
  auto refused = binding->invocation(std::numeric_limits<double>::quiet_NaN());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ActionError::Kind::invalid_arguments);
}

} // namespace
