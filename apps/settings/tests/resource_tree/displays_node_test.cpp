/*
 * Checks how the Displays section is published as a resource tree and how its actions turn into
 * encoded operations. The tests build nodes through section_resource or displays_section, look up
 * an action spec by id, encode JSON arguments with it and compare the result with a literal
 * payload. The binding lookups are tested the same way, with the arguments taken from the
 * binding's own invocation. Tests that depend on particular outputs open a sandbox first, and may
 * write an edited device into it before building the node.
 */
#include "section_nodes/displays_resource.hpp"

#include "resource_tree/section_resource.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/device.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using kavo_actions::ParamKind;
using nlohmann::ordered_json;

constexpr std::string_view kind = "settings.display-operation";

// Every expected operation carries the same kind, so the cases differ only in their JSON payload.
// The comparison is on the encoded payload, so key order and number format count: 0.0 has to come
// out as 0.0.
EncodedAction display(std::string payload) {
  return EncodedAction{std::string(kind), std::move(payload)};
}

TEST(DisplaysSection, PublishesTheWholeDesktopActionsAfterOpen) {
  kavo_ui::StateDocument document;
  SettingsPrefs prefs;
  std::vector<accounts::Account> accounts;
  KeyboardLayoutCatalog keyboard_layouts;
  const auto node =
      section_resource(SettingsSection::displays, SectionSources{document, prefs, accounts, keyboard_layouts});
  EXPECT_EQ(node.id, "settings.section:displays");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Displays");
  const struct {
    std::string id;
    std::string label;
    std::string param;
    ParamKind param_kind;
    std::vector<std::string> options;
  } expected[] = {
      {"auto_brightness", "Set automatic brightness", "value", ParamKind::boolean, {}},
      {"night_light", "Set Night Light", "value", ParamKind::boolean, {}},
      {"night_light_temperature",
       "Set Night Light warmth",
       "choice",
       ParamKind::text,
       {"Subtle · 4500 K", "Warm · 3700 K", "Very warm · 2800 K"}},
      {"brightness", "Set brightness", "value", ParamKind::number, {}},
      {"scale", "Set display scale", "choice", ParamKind::text, {"100%", "125%", "150%", "175%", "200%"}},
  };
  // Five expected entries plus "open" and the three transaction actions make nine. This is an
  // ASSERT because the loops below index into actions and would run past the end of a shorter
  // list.
  ASSERT_EQ(node.actions.size(), std::size(expected) + 4);
  const struct {
    std::string id;
    std::string label;
  } transaction[] = {{"apply", "Apply staged display changes"},
                     {"confirm", "Keep display changes"},
                     {"revert", "Revert display changes"}};
  for (std::size_t i = 0; i < std::size(transaction); ++i) {
    // The transaction actions follow "open" and the five setting actions, so they sit at indexes
    // 6, 7 and 8.
    const auto& spec = node.actions[std::size(expected) + 1 + i];
    EXPECT_EQ(spec.id, transaction[i].id);
    EXPECT_EQ(spec.label, transaction[i].label);
    EXPECT_TRUE(spec.params.empty());
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "display", "transaction"}));
  }
  EXPECT_EQ(node.actions[0].id, "open");
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Index 0 is "open", so entry i of the table is compared with action i + 1. Reordering the
    // published actions therefore fails here even if none is missing.
    const auto& spec = node.actions[i + 1];
    const auto& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(spec.id, want.id);
    EXPECT_EQ(spec.label, want.label);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.operation_kind, std::string(kind));
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "display", "hardware"}));
    // The size is asserted before params[0] is read, which would be out of bounds on an empty
    // list.
    ASSERT_EQ(spec.params.size(), 1u);
    EXPECT_EQ(spec.params[0].name, want.param);
    EXPECT_EQ(spec.params[0].kind, want.param_kind);
    EXPECT_EQ(spec.params[0].required, 1);
    EXPECT_EQ(spec.params[0].options, want.options);
  }
  // The range is only advertised in the schema. Encoding does not apply it, as the 1.7 case in the
  // next test shows.
  EXPECT_EQ(node.find_action("brightness")->params[0].schema,
            ordered_json::parse(R"({"minimum": 0.0, "maximum": 1.0})"));
}

TEST(DisplaysSection, DecodesEachActionIntoItsOperation) {
  const auto node = displays_section();
  // Absent arguments encode to a default instead of failing: false for a boolean, an empty label
  // for a choice and 0.0 for a number. Choices are not checked against the options either, so
  // "110%" passes through although the published scale list goes from "100%" to "125%".
  const struct {
    std::string action;
    std::string args;
    std::string payload;
  } cases[] = {
      {"auto_brightness", R"({"value":true})", R"({"SetAutoBrightness":{"enabled":true}})"},
      {"auto_brightness", R"({})", R"({"SetAutoBrightness":{"enabled":false}})"},
      {"night_light", R"({"value":true})", R"({"SetNightLight":{"enabled":true}})"},
      {"night_light_temperature",
       R"({"choice":"Warm · 3700 K"})",
       R"({"SetNightLightTemperature":{"label":"Warm · 3700 K"}})"},
      {"night_light_temperature", R"({})", R"({"SetNightLightTemperature":{"label":""}})"},
      // The number is passed on as given: the runner refuses what is out of range.
      {"brightness", R"({"value":1.7})", R"({"SetBrightness":{"value":1.7}})"},
      {"brightness", R"({"value":0.62})", R"({"SetBrightness":{"value":0.62}})"},
      {"brightness", R"({})", R"({"SetBrightness":{"value":0.0}})"},
      {"scale", R"({"choice":"125%"})", R"({"SetScale":{"label":"125%"}})"},
      {"scale", R"({"choice":"110%"})", R"({"SetScale":{"label":"110%"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + c.args);
    const auto* spec = node.find_action(c.action);
    // A misspelt id gives a null spec, so the test has to stop here before the pointer is used.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->encode(ActionArgs{ordered_json::parse(c.args)}), display(c.payload));
  }
}

TEST(DisplaysSection, TheLookupsBindThePanesControls) {
  auto night_light = display_toggle_binding("night_light");
  ASSERT_TRUE(night_light);
  EXPECT_EQ(night_light->resource_id, "settings.section:displays");
  // Encoding the binding's own invocation proves that both sides agree on the argument name. If
  // invocation stored the value under another name, encode would fall back to its default and give
  // false.
  EXPECT_EQ(night_light->spec.encode(night_light->invocation(true)->args),
            display(R"({"SetNightLight":{"enabled":true}})"));
  auto automatic = display_toggle_binding("auto_brightness");
  ASSERT_TRUE(automatic);
  EXPECT_EQ(automatic->spec.encode(automatic->invocation(false)->args),
            display(R"({"SetAutoBrightness":{"enabled":false}})"));
  auto brightness = brightness_binding("brightness");
  ASSERT_TRUE(brightness);
  EXPECT_EQ(brightness->spec.encode(brightness->invocation(0.25)->args),
            display(R"({"SetBrightness":{"value":0.25}})"));
  auto warmth = night_light_warmth_binding("night_light_temperature");
  ASSERT_TRUE(warmth);
  EXPECT_EQ(warmth->spec.encode(warmth->invocation("Very warm · 2800 K")->args),
            display(R"({"SetNightLightTemperature":{"label":"Very warm · 2800 K"}})"));

  // These ids all exist in the section, but each has the wrong kind of parameter for its lookup:
  // "brightness" takes a number, "scale" a choice and "night_light" a boolean. The lookup then
  // returns nothing.
  EXPECT_FALSE(display_toggle_binding("brightness"));
  EXPECT_FALSE(brightness_binding("scale"));
  EXPECT_FALSE(night_light_warmth_binding("night_light"));
  // displays_section() does not include "open", so index 1 is "night_light" here, while the node
  // from section_resource has it at index 2.
  const auto single = displays_section_with_action(displays_section().actions[1]);
  EXPECT_EQ(single.id, "settings.section:displays");
  EXPECT_EQ(single.title, "Displays");
  ASSERT_EQ(single.actions.size(), 1u);
  EXPECT_EQ(single.actions[0].id, "night_light");
}

// Keeps the published order, so comparing the result with a literal list checks the sequence as
// well as the ids.
std::vector<std::string> display_action_ids(const kavo_actions::Resource& node) {
  std::vector<std::string> ids;
  for (const auto& action : node.actions) {
    ids.push_back(action.id);
  }
  return ids;
}

TEST(DisplaysSection, PublishesANodePerOutput) {
  kavo_test::XdgSandbox sandbox;
  const auto node = displays_section();
  ASSERT_EQ(node.children.size(), 2u);
  const auto& panel = node.children[0];
  const auto& monitor = node.children[1];
  EXPECT_EQ(panel.id, "settings.display-output:eDP-1");
  EXPECT_EQ(panel.type, "settings.display-output");
  EXPECT_EQ(panel.title, "Built-in Retina Panel");
  EXPECT_EQ(monitor.id, "settings.display-output:DP-1");
  // The two outputs differ in one action: the panel offers "vrr" where the monitor offers "hdr".
  // Actions thus depend on the output.
  EXPECT_EQ(display_action_ids(panel),
            (std::vector<std::string>{
                "enabled", "scale", "position", "mirror", "primary", "mode", "transform", "vrr", "color-profile"}));
  EXPECT_EQ(display_action_ids(monitor),
            (std::vector<std::string>{
                "enabled", "scale", "position", "mirror", "primary", "mode", "transform", "hdr", "color-profile"}));
  // The choices are "Automatic" plus four sides for the one other output, five in all. The labels
  // use the other output's title, not its connector.
  EXPECT_EQ(monitor.find_action("position")->params[0].options,
            (std::vector<std::string>{"Automatic",
                                      "Left of Built-in Retina Panel",
                                      "Right of Built-in Retina Panel",
                                      "Above of Built-in Retina Panel",
                                      "Below of Built-in Retina Panel"}));
  EXPECT_EQ(panel.find_action("mirror")->params[0].options,
            (std::vector<std::string>{"Extend workspace", "Mirror DELL U2723QE"}));
  EXPECT_EQ(monitor.find_action("color-profile")->params[0].options,
            (std::vector<std::string>{"System default",
                                      "DELL U2723QE · dell-u2723qe.icc",
                                      "sRGB IEC61966-2.1 · srgb.icc",
                                      "Display P3 · display-p3.icc"}));
  EXPECT_EQ(monitor.find_action("mode")->params[0].options.front(), "3840 × 2160 @ 60 Hz");
  EXPECT_EQ(monitor.find_action("mode")->params[0].options.size(), 6u);
  for (const auto& spec : monitor.actions) {
    SCOPED_TRACE(spec.id);
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "display", "live-output"}));
    EXPECT_EQ(spec.params[0].required, 1);
  }
  // Unlike the section's own actions, each payload names the connector, which comes from the node
  // and not from the arguments. "SetOutputScale" is the per-output counterpart of "SetScale".
  // Absent arguments again become false or an empty label.
  const struct {
    std::string action;
    std::string args;
    std::string payload;
  } cases[] = {
      {"enabled", R"({"value":false})", R"({"SetEnabled":{"connector":"DP-1","enabled":false}})"},
      {"primary", R"({})", R"({"SetPrimary":{"connector":"DP-1","primary":false}})"},
      {"hdr", R"({"value":true})", R"({"SetHdr":{"connector":"DP-1","enabled":true}})"},
      {"scale", R"({"choice":"125%"})", R"({"SetOutputScale":{"connector":"DP-1","label":"125%"}})"},
      {"position", R"({})", R"({"SetPosition":{"connector":"DP-1","label":""}})"},
      {"mirror",
       R"({"choice":"Extend workspace"})",
       R"({"SetMirror":{"connector":"DP-1","label":"Extend workspace"}})"},
      {"mode",
       R"({"choice":"1920 × 1080 @ 60 Hz"})",
       R"({"SetModeLabel":{"connector":"DP-1","label":"1920 × 1080 @ 60 Hz"}})"},
      {"transform",
       R"({"choice":"Portrait left"})",
       R"({"SetTransformLabel":{"connector":"DP-1","label":"Portrait left"}})"},
      {"color-profile",
       R"({"choice":"System default"})",
       R"({"SetColorProfileLabel":{"connector":"DP-1","label":"System default"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(monitor.find_action(c.action)->encode(ActionArgs{ordered_json::parse(c.args)}), display(c.payload));
  }
}

TEST(DisplaysSection, OutputsOfUnusualDevices) {
  kavo_test::XdgSandbox sandbox;
  auto device = sim::default_document();
  // This is a reference into device, so the edits below end up in the dumped document. It must not
  // be used once "outputs" is erased further down.
  auto& outputs = device["displays"]["outputs"];
  // Removing the second output leaves nothing to be placed beside or mirrored, so position and
  // mirror shrink to their first choice.
  outputs.erase(1);
  outputs[0]["name"] = "";
  outputs[0]["modes"] = ordered_json::array();
  // The widths run from 640 to 839, so all 200 modes are distinct and the shorter list expected
  // below cannot come from merging duplicates.
  for (std::uint32_t i = 0; i < 200; ++i) {
    outputs[0]["modes"].push_back({{"width", 640 + i}, {"height", 480}, {"refresh_mhz", 60000}});
  }
  outputs[0]["color_profiles"] = ordered_json::array();
  kavo_test::write_device(sandbox, device.dump());
  const auto node = displays_section();
  ASSERT_EQ(node.children.size(), 1u);
  const auto& only = node.children[0];
  EXPECT_EQ(only.title, "eDP-1") << "an output without a name is shown by its connector";
  EXPECT_EQ(only.find_action("position")->params[0].options, (std::vector<std::string>{"Automatic"}));
  EXPECT_EQ(only.find_action("mirror")->params[0].options, (std::vector<std::string>{"Extend workspace"}));
  EXPECT_EQ(only.find_action("color-profile")->params[0].options, (std::vector<std::string>{"System default"}));
  // The 200 modes are cut to 128, the largest number of options that display_output_choice_binding
  // accepts.
  EXPECT_EQ(only.find_action("mode")->params[0].options.size(), 128u);

  device["displays"].erase("outputs");
  // Writing into the same sandbox replaces the device, and the next displays_section() call picks
  // up the change.
  kavo_test::write_device(sandbox, device.dump());
  const auto without = displays_section();
  EXPECT_TRUE(without.children.empty());
  // Five setting actions and three transaction actions remain, without "open", so "revert" is last
  // at index 7.
  ASSERT_EQ(without.actions.size(), 8u);
  EXPECT_EQ(without.actions[7].id, "revert") << "the transaction actions need no snapshot";
  // An operation without fields is encoded as a bare JSON string, so the quotes belong to the
  // payload. The other operations are objects keyed by their name.
  EXPECT_EQ(without.actions[7].encode(ActionArgs{}), display(R"("Revert")"));
}

TEST(DisplaysSection, TheOutputLookupsBindThePanesControls) {
  auto hdr = display_output_toggle_binding("hdr", "eDP-1");
  ASSERT_TRUE(hdr) << "built whatever the output supports";
  EXPECT_EQ(hdr->resource_id, "settings.display-output:eDP-1");
  EXPECT_EQ(hdr->spec.encode(hdr->invocation(true)->args),
            display(R"({"SetHdr":{"connector":"eDP-1","enabled":true}})"));
  EXPECT_FALSE(display_output_toggle_binding("scale", "eDP-1"));

  // The caller supplies the options, and they become the spec's options unchanged.
  auto mode = display_output_choice_binding("mode", "DP-1", {"1920 × 1080 @ 60 Hz"});
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->spec.params[0].options, (std::vector<std::string>{"1920 × 1080 @ 60 Hz"}));
  EXPECT_EQ(mode->spec.encode(mode->invocation("1920 × 1080 @ 60 Hz")->args),
            display(R"({"SetModeLabel":{"connector":"DP-1","label":"1920 × 1080 @ 60 Hz"}})"));
  // Between 1 and 128 options are accepted: an empty list and 129 entries give no binding, while
  // 128 do. Repeated labels do not matter, as all 128 are "x".
  EXPECT_FALSE(display_output_choice_binding("mode", "DP-1", {}));
  EXPECT_FALSE(display_output_choice_binding("mode", "DP-1", std::vector<std::string>(129, "x")));
  EXPECT_TRUE(display_output_choice_binding("mode", "DP-1", std::vector<std::string>(128, "x")));
  // "enabled" takes a boolean, so it is refused here even with a valid option list.
  EXPECT_FALSE(display_output_choice_binding("enabled", "DP-1", {"on"}));
  // Only a connector and a spec are passed in, so the connector also serves as the title.
  const auto node = display_output_resource("HDMI-A-1", mode->spec);
  EXPECT_EQ(node.title, "HDMI-A-1");
}

} // namespace
