/*
 * Builds the accessibility section from a state document, stored preferences and the availability
 * of assistive programs, then inspects the actions it publishes. Encoding an action without
 * arguments makes it re-send its current value, and the tests use this to read which value the
 * section took. That value comes from the document when it holds the key, otherwise from the
 * stored preferences turned into a label. The last test covers the bindings, which are looked up
 * by action id and kind.
 */
#include "section_nodes/accessibility_resource.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace accessibility_section_test {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// A missing id records a failure and yields an empty static spec, so the returned reference stays
// valid and the calling test can go on to its other checks.
const kavo_actions::ActionSpec& action(const kavo_actions::Resource& node, std::string_view id) {
  const auto* found = node.find_action(id);
  EXPECT_NE(found, nullptr) << id;
  static const kavo_actions::ActionSpec none{};
  return found ? *found : none;
}

std::vector<std::string> ids_of(const kavo_actions::Resource& node) {
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
  }
  return ids;
}

// The payload of an invocation with the arguments: without a choice, a choice
// re-sends its current value.
std::string payload(const kavo_actions::ActionSpec& spec, const char* args = "{}") {
  return spec.encode(ActionArgs{nlohmann::ordered_json::parse(args)}).payload;
}

// Reads the current choice by encoding the action without arguments and taking the text out of the
// SetSetting payload. It suits choices only, as switches carry a Bool in place of the Text.
std::string current_text(const kavo_actions::Resource& node, std::string_view id) {
  auto encoded = nlohmann::ordered_json::parse(payload(action(node, id)));
  return encoded["SetSetting"]["value"]["Text"].get<std::string>();
}

// Order matters in this list and the next: the id lists are compared element by element with what
// the section publishes.
const std::vector<std::string> switches = {"high-contrast",
                                           "reduce-motion",
                                           "large-cursor",
                                           "sticky-keys",
                                           "slow-keys",
                                           "visual-alerts",
                                           "pointer-crosshair",
                                           "thick-text-caret",
                                           "switch-control"};
const std::vector<std::string> choices = {
    "text-size", "cursor-size", "colour-filter", "magnifier", "switch-keys", "switch-scan"};

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(AccessibilitySection, ConditionalActionsJoinWhereTheirProgramsAreInstalled) {
  const StateDocument document;
  const SettingsPrefs prefs;
  // In the availability pair the first flag brings the on-screen keyboard and the second the
  // speech actions. Conditional switches go between the fixed switches and the choices, while the
  // speech choices go at the end.
  const struct {
    const char* name;
    AssistiveAvailability available;
    std::vector<std::string> ids;
  } cases[] = {
      {"neither", {false, false}, joined({switches, choices})},
      {"a speech engine",
       {false, true},
       joined({switches, {"screen-reader"}, choices, {"speech-rate", "speech-voice"}})},
      {"both",
       {true, true},
       joined({switches, {"on-screen-keyboard", "screen-reader"}, choices, {"speech-rate", "speech-voice"}})},
  };
  for (const auto& c : cases) {
    auto node = accessibility_section(document, prefs, c.available);
    EXPECT_EQ(node.id, "settings.section:accessibility");
    EXPECT_EQ(ids_of(node), c.ids) << c.name;
    for (const auto& spec : node.actions) {
      EXPECT_EQ(spec.mode, kavo_actions::mode_set_setting) << spec.id;
    }
  }
}

TEST(AccessibilitySection, SwitchesWriteTheirKeyFromTheirValue) {
  auto node = accessibility_section(StateDocument{}, SettingsPrefs{}, {true, true});
  EXPECT_EQ(action(node, "sticky-keys").label, "Set sticky keys");
  EXPECT_EQ(payload(action(node, "sticky-keys"), R"({"value":true})"),
            R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":true}}})");
  // The action id and the setting key differ here: pointer-crosshair writes a11y.cursor_crosshair.
  // With no argument the switch sends its current value, which is false for default preferences
  // and an empty document.
  EXPECT_EQ(payload(action(node, "pointer-crosshair")),
            R"({"SetSetting":{"key":"a11y.cursor_crosshair","value":{"Bool":false}}})");
  EXPECT_EQ(payload(action(node, "on-screen-keyboard"), R"({"value":true})"),
            R"({"SetSetting":{"key":"a11y.on_screen_keyboard","value":{"Bool":true}}})");
}

TEST(AccessibilitySection, ChoicesOfferThePanesOwnLabels) {
  auto node = accessibility_section(StateDocument{}, SettingsPrefs{}, {false, true});
  const struct {
    const char* id;
    const char* description;
    std::vector<std::string> options;
  } cases[] = {
      {"colour-filter",
       "Off, Grayscale, Inverted, Grayscale + inverted",
       {"Off", "Grayscale", "Inverted", "Grayscale + inverted"}},
      {"switch-keys", "F6 / F7, F9 / F10, 1 / 2", {"F6 / F7", "F9 / F10", "1 / 2"}},
      {"speech-voice",
       "System voice, English (US), English (UK), German, French, Spanish",
       {"System voice", "English (US)", "English (UK)", "German", "French", "Spanish"}},
      {"magnifier", "Off, 2×, 3×", {"Off", "2×", "3×"}},
  };
  for (const auto& c : cases) {
    const auto& spec = action(node, c.id);
    // The description is the option labels joined with a comma and a space, so changing a label
    // means changing both expectations.
    EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input).value("description", ""), c.description) << c.id;
    ASSERT_EQ(spec.params.size(), 1U);
    EXPECT_EQ(spec.params[0].name, "choice");
    EXPECT_EQ(spec.params[0].options, c.options) << c.id;
  }
}

TEST(AccessibilitySection, CurrentValuesComeFromTheDocumentElseTheStoredLabels) {
  SettingsPrefs prefs;
  prefs.appearance.text_scale = 0.85;
  prefs.accessibility.cursor_size = 42;
  prefs.accessibility.switch_scan_ms = 1500;
  prefs.accessibility.magnifier_zoom = 3;
  prefs.accessibility.switch_key_pair = SwitchKeyPair::f9_f10;
  const struct {
    std::uint16_t rate;
    // The rates sit on both sides of each change of label: 75 and 76, 115 and 116, 160 and 161. A
    // limit moved by one, or a comparison that includes the wrong end, fails here.
    const char* label;
  } rates[] = {{75, "Slow"}, {76, "Default"}, {115, "Default"}, {116, "Fast"}, {160, "Fast"}, {161, "Very fast"}};
  for (const auto& r : rates) {
    prefs.accessibility.screen_reader_rate = r.rate;
    // The node is rebuilt for each rate because its actions are made from the preferences passed
    // in at that moment.
    auto node = accessibility_section(StateDocument{}, prefs, {false, true});
    EXPECT_EQ(current_text(node, "speech-rate"), r.label) << r.rate;
  }
  // With an empty document, stored numbers must come back as labels: a text scale of 0.85 reads
  // Small, a cursor size of 42 Large, a scan time of 1500 Manual and a zoom of 3 becomes 3×.
  auto node = accessibility_section(StateDocument{}, prefs, {false, true});
  EXPECT_EQ(current_text(node, "text-size"), "Small");
  EXPECT_EQ(current_text(node, "cursor-size"), "Large");
  EXPECT_EQ(current_text(node, "switch-scan"), "Manual");
  EXPECT_EQ(current_text(node, "magnifier"), "3×");
  EXPECT_EQ(current_text(node, "switch-keys"), "F9 / F10");
  EXPECT_EQ(current_text(node, "speech-voice"), "System voice");

  StateDocument document;
  // The stored scale of 0.85 would give Small, so the Large expected below can only come from the
  // document. The put has to succeed first, or the section would fall back to the stored value.
  ASSERT_TRUE(document.put(ObjId::root(), "a11y.text_size", ScalarValue("Large")));
  node = accessibility_section(document, prefs, {false, false});
  EXPECT_EQ(payload(action(node, "text-size")), R"({"SetSetting":{"key":"a11y.text_size","value":{"Text":"Large"}}})");
}

TEST(AccessibilityBindings, BindTheDefaultSectionsActionsByKind) {
  // The sandbox is declared first so that it is in place before the bindings are looked up and
  // lasts until the test ends.
  kavo_test::XdgSandbox sandbox;
  auto sticky = accessibility_toggle_binding("sticky-keys");
  ASSERT_TRUE(sticky);
  auto filter = accessibility_choice_binding("colour-filter");
  ASSERT_TRUE(filter);
  // The argument name depends on the kind of binding: a toggle passes its state as "value", a
  // choice passes its label as "choice". The same names appear in the arguments the section's
  // actions decode.
  EXPECT_EQ(sticky->invocation(true)->args.values, (nlohmann::ordered_json{{"value", true}}));
  EXPECT_EQ(filter->invocation("Inverted")->args.values, (nlohmann::ordered_json{{"choice", "Inverted"}}));
  EXPECT_FALSE(accessibility_toggle_binding("brightness"));
  EXPECT_FALSE(accessibility_choice_binding("theme"));
}

} // namespace accessibility_section_test
