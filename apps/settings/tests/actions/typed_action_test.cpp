/*
 * Tests how the arguments of a typed action become an encoded action, a kind with a JSON payload,
 * and how a declared kind is enforced on it. The first test calls EnforcingDecoder directly, with
 * a check that records what it is asked. The second builds whole specs through typed_input_action
 * and build_typed_action_spec, then calls the encode function each spec carries, once with a
 * matching decoder, once with a stray one and once with no kind declared.
 */
#include "actions/typed_action.hpp"

#include "actions/action_params.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::ActionError;
using kavo_actions::EncodedAction;

struct WifiDecoder {
  // A missing "value" is encoded as false, so this decoder has no failing path of its own.
  EncodedAction operator()(const ActionArgs& args) const {
    return {"settings.network-operation",
            std::string(R"({"SetWifiEnabled":{"enabled":)") +
                (args.boolean("value").value_or(false) ? "true" : "false") + "}}"};
  }
};

// Yields another kind than the action declares.
struct StrayDecoder {
  EncodedAction operator()(const ActionArgs&) const { return {"settings.power-operation", R"("x")"}; }
};

// Records each check it is asked for and passes the action on.
struct SpyCheck {
  // Shared because the decoder is given the spy by value: its copy and the test's own write to one
  // list, and the test can read the calls afterwards.
  std::shared_ptr<std::vector<std::string>> kinds = std::make_shared<std::vector<std::string>>();
  std::expected<EncodedAction, ActionError> operator()(EncodedAction action, std::string_view kind) const {
    kinds->emplace_back(kind);
    return action;
  }
};

ActionArgs value_true() {
  ActionArgs args;
  args.set("value", true);
  return args;
}

TEST(EnforcingDecoder, ChecksEachDecodedActionOnceWithTheDeclaredKind) {
  SpyCheck spy;
  const EnforcingDecoder<WifiDecoder, SpyCheck> decoder{"settings.network-operation", WifiDecoder{}, spy};
  const EncodedAction encoded = decoder(value_true());
  EXPECT_EQ(encoded, (EncodedAction{"settings.network-operation", R"({"SetWifiEnabled":{"enabled":true}})"}));
  // Comparing with a list of one entry settles both points at once: a second check would lengthen
  // the list, another kind would change the entry.
  EXPECT_EQ(*spy.kinds, std::vector<std::string>{"settings.network-operation"});
}

TEST(BuildTypedActionSpec, WrapsTheDecoderOnlyWhenAKindIsDeclared) {
  std::vector<kavo_actions::ActionParam> params = {boolean_param(enabled_description)};
  const auto wifi = typed_input_action(
      "wifi", "Set Wi-Fi power", "On or off on this device", 1, "settings.network-operation", params, WifiDecoder{});
  EXPECT_EQ(wifi.id, "wifi");
  EXPECT_EQ(wifi.label, "Set Wi-Fi power");
  EXPECT_EQ(wifi.params, params);
  EXPECT_EQ(wifi.operation_kind, "settings.network-operation");
  EXPECT_EQ(wifi.mode, 1);
  EXPECT_EQ(wifi.flag, 0);
  // std::get throws if the input holds another alternative, so this line also checks that the
  // input is a JSON descriptor.
  const auto& descriptor = std::get<nlohmann::ordered_json>(wifi.input);
  EXPECT_EQ(descriptor["description"], "On or off on this device");
  EXPECT_EQ(wifi.encode(value_true()).payload, R"({"SetWifiEnabled":{"enabled":true}})");

  // A declared kind refuses a stray operation type: an empty payload of the
  // declared kind, and a warning.
  logging::Capture capture;
  const auto strict =
      typed_input_action("x", "X", "Choose a value", 1, "settings.network-operation", {}, StrayDecoder{});
  EXPECT_EQ(strict.encode({}), (EncodedAction{"settings.network-operation", ""}));
  EXPECT_EQ(capture.events().size(), 1u);

  // Without a kind the decoder's result passes as it is.
  const auto bare =
      build_typed_action_spec(TypedActionInput{"x", "X", "Choose a value", {}, std::nullopt, 0, 0}, StrayDecoder{});
  EXPECT_FALSE(bare.operation_kind.has_value());
  EXPECT_EQ(bare.encode({}), (EncodedAction{"settings.power-operation", R"("x")"}));
}

} // namespace
