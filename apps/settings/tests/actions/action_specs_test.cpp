/*
 * Builds action specs through the various constructors and checks what ends up in them: mode,
 * contract, operation kind, parameters and the encoded action. The contract table covers which
 * default contract a mode brings and which builders put their own in its place. The later tests
 * call encode, which turns arguments into a kind and a JSON payload: specs without parameters
 * ignore the arguments, while a setting choice falls back to its current value. The last test
 * compares the three ways to make an empty resource node.
 */
#include "actions/action_specs.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/setting_actions.hpp"
#include "actions/setting_decoders.hpp"
#include "actions/settings_action_encoding.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::ActionSpec;
using kavo_actions::EncodedAction;
using Markers = std::array<std::uint8_t, 5>;

// Fills the decoder argument of typed_input_action. The contract test never encodes, so the fixed
// result does not matter there.
struct EchoDecoder {
  EncodedAction operator()(const ActionArgs&) const { return {"settings.network-operation", "{}"}; }
};

TEST(ActionContracts, FollowTheModeAndTheBuilder) {
  const std::vector<std::string> no_tags;
  const std::vector<std::string> setting_tags = {"configuration", "system-setting"};
  // An empty optional, which compares unequal to one that holds a JSON null, so a row with no
  // schema cannot be met by a null schema.
  const std::optional<nlohmann::ordered_json> no_schema;
  const std::optional<nlohmann::ordered_json> string_schema = nlohmann::ordered_json{{"type", "string"}};
  // The default for modes 0 and 1. The contracts with device-local tags have the same markers and
  // differ in tags or schema.
  const Markers effect = {0, 2, 0, 1, 3};
  // The default for mode 2, whichever builder made the spec: the unit, typed and account rows with
  // that mode share it.
  const Markers no_effect = {0, 0, 0, 0, 1};
  // Comes from the builders for a toggle, switch or choice setting. Their mode is 0 as well, so
  // the mode alone does not tell which markers a spec has: settings_action_spec also gives mode 0
  // but keeps the plain default.
  const Markers setting = {1, 0, 0, 1, 3};

  // Some builders take no mode and fix it themselves: Bluetooth, keyboard source and agent
  // provider operations come out as 1, the setting builders as 0. Tags do not imply a schema: the
  // agent provider row has tags but none, unlike the rows that match contract_tags. For account
  // operations the contract depends on the operation: Test gets tags and a schema, while Open and
  // Remove keep the default of their mode.
  const struct {
    const char* name;
    ActionSpec spec;
    std::uint8_t mode;
    Markers markers;
    std::vector<std::string> tags;
    std::optional<nlohmann::ordered_json> schema;
  } cases[] = {
      {"fixed operation, mode 1",
       *fixed_operation_spec(
           "refresh", "Refresh", 1, network_operation::kind, NetworkOperation{network_operation::Refresh{}}),
       1,
       effect,
       no_tags,
       no_schema},
      {"fixed operation, mode 2",
       *unit_action_spec("open", "Open Network", 2, "settings.open-pane", "network"),
       2,
       no_effect,
       no_tags,
       no_schema},
      {"fixed operation, mode 0",
       *fixed_operation_spec(
           "refresh", "Refresh", 0, network_operation::kind, NetworkOperation{network_operation::Refresh{}}),
       0,
       effect,
       no_tags,
       no_schema},
      {"typed action, mode 1",
       typed_input_action(
           "wifi", "Set Wi-Fi power", "On or off on this device", 1, network_operation::kind, {}, EchoDecoder{}),
       1,
       effect,
       no_tags,
       no_schema},
      {"typed action, mode 2",
       typed_input_action("x", "X", "Choose a value", 2, network_operation::kind, {}, EchoDecoder{}),
       2,
       no_effect,
       no_tags,
       no_schema},
      {"encoded action spec",
       encoded_action_spec("x", "X", 0, EncodedAction{"settings.action", ""}),
       0,
       effect,
       no_tags,
       no_schema},
      {"settings action spec",
       *settings_action_spec("x", "X", "settings.action", settings_action::set_bool("a11y.sticky_keys", true)),
       0,
       effect,
       no_tags,
       no_schema},
      {"device-local with schema",
       ActionSpec::with_contract(
           *fixed_operation_spec(
               "refresh", "Refresh", 1, network_operation::kind, NetworkOperation{network_operation::Refresh{}}),
           contract_tags({"device-local", "network"})),
       1,
       effect,
       {"device-local", "network"},
       string_schema},
      {"bluetooth operation",
       *bluetooth_operation_spec("forget",
                                 "Forget",
                                 BluetoothOperation{bluetooth_operation::Forget{"/org/bluez/hci0/dev_1"}},
                                 {"device-local", "bluetooth", "destructive", "live-device"}),
       1,
       effect,
       {"device-local", "bluetooth", "destructive", "live-device"},
       string_schema},
      {"keyboard source operation",
       *keyboard_source_operation_spec(
           "remove", "Remove", KeyboardSourceOperation{keyboard_source_operation::Remove{2}}),
       1,
       effect,
       {"device-local", "input-source"},
       string_schema},
      {"account test",
       *account_operation_spec("test", "Test connection", 1, AccountOperation{account_operation::Test{"a1"}}),
       1,
       effect,
       {"device-local", "accounts", "network-probe"},
       string_schema},
      {"account open keeps the default of mode 2",
       *account_operation_spec("open", "Open", 2, AccountOperation{account_operation::Open{"a1"}}),
       2,
       no_effect,
       no_tags,
       no_schema},
      {"account remove keeps the default of mode 1",
       *account_operation_spec("remove", "Remove", 1, AccountOperation{account_operation::Remove{"a1"}}),
       1,
       effect,
       no_tags,
       no_schema},
      {"agent provider",
       *agent_provider_operation_spec(
           "remove", "Remove", AgentProviderOperation{agent_provider_operation::Remove{"p"}}),
       1,
       effect,
       {"device-local", "agent-provider"},
       no_schema},
      {"settings toggle",
       setting_toggle_action("vim-mode", "shortcuts.vim_mode", false, "Vim mode"),
       0,
       setting,
       setting_tags,
       no_schema},
      {"settings switch",
       bool_setting_action("sticky_keys", "Sticky keys", "a11y.sticky_keys"),
       0,
       setting,
       setting_tags,
       no_schema},
      {"settings choice",
       action_spec_set_setting("theme", "Theme", "appearance.theme", "Choose a theme", {"Light", "Dark"}, "Light"),
       0,
       setting,
       setting_tags,
       no_schema},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message; the checks below are the same for the whole table.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.spec.mode, c.mode);
    EXPECT_EQ(c.spec.flag, 0);
    EXPECT_EQ(c.spec.contract.markers, c.markers);
    EXPECT_EQ(c.spec.contract.tags, c.tags);
    EXPECT_EQ(c.spec.contract.schema, c.schema);
  }
}

TEST(ParameterlessSpecs, EncodeTheSameActionWhateverTheArguments) {
  // The payloads show the encoding rules. A variant without data becomes a bare JSON string,
  // "Refresh"; one with data becomes an object keyed by its name, as in
  // {"SetHotspot":{"enabled":true}}. unit_action_spec turns its text into a JSON string and
  // escapes quotes and backslashes, while encoded_action_spec passes on the payload it was given.
  // The kind is nullopt in the last two rows, whose specs carry the "settings.action" kind just in
  // the encoded action.
  const struct {
    const char* name;
    ActionSpec spec;
    EncodedAction fixed;
    std::optional<std::string> kind;
  } cases[] = {
      {"unit variant",
       *fixed_operation_spec(
           "refresh", "Refresh", 1, network_operation::kind, NetworkOperation{network_operation::Refresh{}}),
       {"settings.network-operation", R"("Refresh")"},
       "settings.network-operation"},
      {"record variant",
       *fixed_operation_spec("enable-hotspot",
                             "Enable hotspot",
                             1,
                             network_operation::kind,
                             NetworkOperation{network_operation::SetHotspot{true}}),
       {"settings.network-operation", R"({"SetHotspot":{"enabled":true}})"},
       "settings.network-operation"},
      {"text payload with quote and backslash",
       *unit_action_spec("invoke", "Press", 1, "kavo.ui.control.invoke", "a\"b\\c"),
       {"kavo.ui.control.invoke", R"("a\"b\\c")"},
       "kavo.ui.control.invoke"},
      {"settings action",
       *settings_action_spec("x", "X", "settings.action", settings_action::set_text("appearance.theme", "Dark")),
       {"settings.action", R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})"},
       std::nullopt},
      {"given encoded action",
       encoded_action_spec("x", "X", 0, {"settings.action", "{}"}),
       {"settings.action", "{}"},
       std::nullopt},
  };
  // Uses "value" and "choice", names that real parameters have elsewhere, so a spec that did read
  // its arguments would be likely to react.
  ActionArgs some;
  some.set("value", true).set("choice", "Dark");
  const ActionArgs none;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.spec.params.empty());
    EXPECT_EQ(c.spec.operation_kind, c.kind);
    // std::get throws if the variant holds another alternative, so this also checks that the spec
    // stores a ready-made action and not a decoder.
    EXPECT_EQ(std::get<EncodedAction>(c.spec.input), c.fixed);
    EXPECT_EQ(c.spec.encode(none), c.fixed);
    EXPECT_EQ(c.spec.encode(some), c.fixed);
    // Copies share the encoder.
    const ActionSpec copy = c.spec;
    EXPECT_EQ(copy.encoder, c.spec.encoder);
  }
}

TEST(ActionSpecSetSetting, OffersTheOptionsAndReSendsTheCurrentValueWithoutAChoice) {
  const ActionSpec spec = action_spec_set_setting(
      "theme", "Theme", "appearance.theme", "Choose a theme", {"Light", "Dark", "Nord"}, "Dark");
  // Has to stop the test on failure, because the lines below index the first parameter.
  ASSERT_EQ(spec.params.size(), 1u);
  EXPECT_EQ(spec.params[0].name, "choice");
  EXPECT_EQ(spec.params[0].description, "New setting value");
  EXPECT_EQ(spec.params[0].kind, kavo_actions::ParamKind::text);
  EXPECT_EQ(spec.params[0].options, (std::vector<std::string>{"Light", "Dark", "Nord"}));
  EXPECT_FALSE(spec.operation_kind.has_value());

  // Without a "choice" argument the spec sends the current value, "Dark", and not the first
  // option, "Light". Running the action without a choice therefore leaves the setting as it is.
  EXPECT_EQ(spec.encode(ActionArgs{}).payload, R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})");
  ActionArgs nord;
  nord.set("choice", "Nord");
  EXPECT_EQ(spec.encode(nord),
            (EncodedAction{"settings.action", R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Nord"}}})"}));
}

TEST(ResourceConstructors, StartWithEmptyLists) {
  // A braced list in a range-for needs elements of one type, so this compiles only while the three
  // functions return the same type. They differ in whether the id and title are passed as literals
  // or as owned strings.
  for (const auto& node :
       {new_resource("settings.section:network", "settings.section", "Network"),
        new_resource_owned_id(std::string("settings.section:network"), "settings.section", "Network"),
        new_resource_owned(std::string("settings.section:network"), "settings.section", std::string("Network"))}) {
    EXPECT_EQ(node.id, "settings.section:network");
    EXPECT_EQ(node.type, "settings.section");
    EXPECT_EQ(node.title, "Network");
    EXPECT_TRUE(node.actions.empty());
    EXPECT_TRUE(node.children.empty());
  }
}

} // namespace
