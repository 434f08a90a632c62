/*
 * Checks the power section's actions, its lookup bindings and the decoder for the battery charge
 * cap. Eleven actions are fixed, and a twelfth, the cap, depends on what the device reports, so
 * tests choose the device by writing a document into an XdgSandbox before calling power_section().
 * The default device of a fresh sandbox offers a cap. Choice actions copy the label they are given
 * into the payload without comparing it with their options, while the cap decoder parses a number
 * and falls back to the cap in force.
 */
#include "section_nodes/power_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using Options = std::vector<std::string>;

// Option lists are compared as vectors, so their order is part of what is checked. Idle suspend
// has its own list; blank and lock share the next one.
const Options suspend_options = {
    "5 minutes", "10 minutes", "15 minutes", "30 minutes", "45 minutes", "1 hour", "Never"};
const Options lock_options = {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "Never"};
const Options event_options = {"Suspend", "Lock screen", "Do nothing"};

// Holds the one operation type that the power actions encode to, so each check needs to spell out
// just the JSON.
EncodedAction power(std::string payload) {
  return {"settings.power-operation", std::move(payload)};
}

TEST(PowerSection, PublishesTheSwitchTheSevenChoicesAndTheThreeEventActions) {
  kavo_test::XdgSandbox sandbox;
  // An empty power object gives a device without a charge cap, which keeps the list at the eleven
  // actions in the table.
  kavo_test::write_device(sandbox, nlohmann::ordered_json{{"power", nlohmann::ordered_json::object()}}.dump());
  const auto node = power_section();
  EXPECT_EQ(node.id, "settings.section:power");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Power");
  EXPECT_TRUE(node.children.empty());
  const struct {
    std::string id;
    std::string label;
    Options options;
    std::string payload; // for {"choice":"X"}, or {"value":true} for the switch
  } expected[] = {
      {"auto_suspend", "Set automatic suspend", {}, R"({"SetAutoSuspend":{"enabled":true}})"},
      {"profile", "Set power profile", {"Power Saver", "Balanced", "Performance"}, R"({"SetProfile":{"profile":"X"}})"},
      {"suspend-after",
       "Set idle suspend delay",
       suspend_options,
       R"({"SetSuspendTimeout":{"profile":"default","label":"X"}})"},
      {"blank-after", "Set screen blank delay", lock_options, R"({"SetBlankTimeout":{"label":"X"}})"},
      {"lock-after", "Set automatic lock delay", lock_options, R"({"SetLockTimeout":{"label":"X"}})"},
      {"saver-suspend",
       "Set Power Saver suspend delay",
       suspend_options,
       R"({"SetSuspendTimeout":{"profile":"saver","label":"X"}})"},
      {"balanced-suspend",
       "Set Balanced suspend delay",
       suspend_options,
       R"({"SetSuspendTimeout":{"profile":"balanced","label":"X"}})"},
      {"performance-suspend",
       "Set Performance suspend delay",
       suspend_options,
       R"({"SetSuspendTimeout":{"profile":"performance","label":"X"}})"},
      {"lid", "Set lid-close action", event_options, R"({"SetLidAction":{"action":"X"}})"},
      {"power_key", "Set power-key action", event_options, R"({"SetPowerKeyAction":{"action":"X"}})"},
      {"critical", "Set critical-battery action", event_options, R"({"SetCriticalAction":{"action":"X"}})"},
  };
  // Must stop the test on a mismatch, since the loop indexes the table with the section's count.
  ASSERT_EQ(node.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    const auto& spec = node.actions[i];
    const auto& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(spec.id, want.id);
    EXPECT_EQ(spec.label, want.label);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.operation_kind, "settings.power-operation");
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "power"}));
    ASSERT_EQ(spec.params.size(), 1u);
    EXPECT_TRUE(spec.params[0].required);
    // An empty options list in a row marks the switch. That decides the parameter name and the
    // arguments used below.
    const bool is_switch = want.options.empty();
    EXPECT_EQ(spec.params[0].name, is_switch ? "value" : "choice");
    EXPECT_EQ(spec.params[0].options, want.options);
    // X is in none of the option lists, so a matching payload proves that the encoder passes the
    // label on unchecked.
    const auto args = is_switch ? R"({"value":true})" : R"({"choice":"X"})";
    EXPECT_EQ(spec.encode(ActionArgs{nlohmann::ordered_json::parse(args)}), power(want.payload));
  }
}

// Although the parameters are marked required, encoding without them still gives a payload: false
// for the switch and an empty string for a choice.
TEST(PowerSection, AnAbsentArgumentGivesAnEmptyChoiceOrAnOffSwitch) {
  kavo_test::XdgSandbox sandbox;
  const auto node = power_section();
  EXPECT_EQ(node.find_action("auto_suspend")->encode(ActionArgs{}), power(R"({"SetAutoSuspend":{"enabled":false}})"));
  EXPECT_EQ(node.find_action("lid")->encode(ActionArgs{}), power(R"({"SetLidAction":{"action":""}})"));
  EXPECT_EQ(node.find_action("profile")->encode(ActionArgs{}), power(R"({"SetProfile":{"profile":""}})"));
}

TEST(PowerSection, BindingsFindOnlyThePowerActions) {
  // The toggle and choice lookups are separate functions, and an id that the section does not
  // publish gives an empty binding in either.
  auto profile = power_choice_binding("profile");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->action_id, "profile");
  EXPECT_EQ(profile->resource_id, "settings.section:power");
  EXPECT_TRUE(power_toggle_binding("auto_suspend"));
  EXPECT_FALSE(power_choice_binding("tap-to-click"));
  EXPECT_FALSE(power_toggle_binding("wifi"));
}

TEST(PowerSection, TheChargeCapIsTheTwelfthActionAndPrivilegedWhereTheHardwareOffersOne) {
  // No device document is written here, so the section sees the sandbox's default device, which
  // offers a cap.
  kavo_test::XdgSandbox sandbox;
  const auto node = power_section();
  ASSERT_EQ(node.actions.size(), 12u);
  const auto& cap = node.actions.back();
  EXPECT_EQ(cap.id, "set-charge-cap");
  EXPECT_EQ(cap.label, "Set battery charge cap");
  // The input is a variant, so the alternative it holds is checked before std::get, which would
  // throw on the wrong one.
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(cap.input));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(cap.input)["description"], "Choose a supported charge percentage");
  EXPECT_TRUE(cap.is_privileged);
  EXPECT_EQ(cap.contract.tags, (std::vector<std::string>{"device-local", "hardware"}));
  ASSERT_EQ(cap.params.size(), 1u);
  EXPECT_EQ(cap.params[0].name, "percent");
  EXPECT_EQ(cap.params[0].description, "Charge percentage");
  EXPECT_EQ(cap.params[0].options, (Options{"60%", "80%", "90%", "100%"}));

  // A capability the service cannot report publishes no cap.
  auto document = nlohmann::ordered_json::parse(sim::default_document().dump());
  // The document starts as a copy of the default one, so this fault is the one difference that can
  // remove the cap.
  document["faults"]["power.charge_capability"] = "E";
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(power_section().actions.size(), 11u);
}

TEST(PowerSection, TheChargeCapDecoderReadsAPercentOrKeepsTheCapInForce) {
  // The second argument is the cap in force, used when no percentage can be read. The list in the
  // first is what the action offers.
  const auto spec = charge_cap_action({50, 80}, 100);
  const struct {
    nlohmann::ordered_json args;
    unsigned percent;
  } cases[] = {
      {{{"percent", "80%"}}, 80},
      {{{"percent", "80%%"}}, 80},
      {{{"percent", "+80"}}, 80},
      {{{"percent", "80"}}, 80},
      {{{"percent", "80 %"}}, 100},
      {{{"percent", "-5"}}, 100},
      {{{"percent", "%"}}, 100},
      {{{"percent", "4294967296%"}}, 100},
      {nlohmann::ordered_json::object(), 100},
  };
  // A leading plus and trailing percent signs are accepted, so +80 and 80%% both give 80. A space
  // before the sign, a minus, no digits or no argument gives 100, the cap in force. 4294967296 is
  // 2 to the power 32, one more than a 32-bit unsigned can hold, so it falls back too and does not
  // wrap to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(ChargeCapDecoder{100}(ActionArgs{c.args}),
              power(R"({"SetChargeLimit":{"percent":)" + std::to_string(c.percent) + "}}"));
  }
  auto binding = power_charge_limit_binding({50, 80}, 80);
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->action_id, "set-charge-cap");
  EXPECT_EQ(binding->resource_id, "settings.section:power");
  // The action built above must use the same decoder: 50% is readable, so it beats the fallback of
  // 100.
  EXPECT_EQ(spec.encode(ActionArgs{nlohmann::ordered_json{{"percent", "50%"}}}),
            power(R"({"SetChargeLimit":{"percent":50}})"));
}

} // namespace
