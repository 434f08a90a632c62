/*
 * Builds the appearance section from a state document and a stored record and checks its five
 * actions, their options and the settings they write. One test covers the published shape with
 * default preferences, the other where current values come from. A value in the document wins over
 * the stored one. Since encoding without a choice re-sends the current value, the payloads reveal
 * which source was used.
 */
#include "section_nodes/appearance_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

const kavo_actions::ActionSpec& action(const kavo_actions::Resource& node, std::string_view id) {
  const auto* found = node.find_action(id);
  EXPECT_NE(found, nullptr) << id;
  return *found;
}

// The input is a variant, and std::get throws if it does not hold the JSON form, which fails the
// test. A schema without a description gives an empty string.
std::string input_description(const kavo_actions::ActionSpec& spec) {
  return std::get<nlohmann::ordered_json>(spec.input).value("description", "");
}

// The payload of an invocation with the arguments.
std::string payload(const kavo_actions::ActionSpec& spec, const char* args = "{}") {
  return spec.encode(ActionArgs{nlohmann::ordered_json::parse(args)}).payload;
}

TEST(AppearanceSection, PublishesTheThemeTheSwitchesAndTheTwoSizes) {
  StateDocument document;
  const auto node = appearance_section(document, AppearancePrefs{});
  EXPECT_EQ(node.id, "settings.section:appearance");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Appearance");
  EXPECT_TRUE(node.children.empty());
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
    EXPECT_EQ(spec.mode, kavo_actions::mode_set_setting) << spec.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"theme", "high_contrast", "reduce_motion", "text_size", "ui_scale"}));

  // The description is kept apart from the options because the two can differ: the theme's
  // description names six themes while its parameter offers twelve. For the two sizes it lists the
  // options in full.
  const struct {
    const char* id;
    const char* label;
    const char* description;
    std::vector<std::string> options;
  } choices[] = {
      {"theme",
       "Set theme",
       "Dark, Light, Dracula, Nord, Gruvbox, Solarized",
       {"Dark",
        "Light",
        "Kavo Blue",
        "Catppuccin Mocha",
        "Catppuccin Latte",
        "Dracula",
        "Nord",
        "Gruvbox",
        "Gruvbox Light",
        "Solarized",
        "OLED",
        "Beige"}},
      {"text_size", "Set text size", "Small, Default, Large, Larger", {"Small", "Default", "Large", "Larger"}},
      {"ui_scale", "Set UI scale", "90%, 100%, 110%, 125%, 150%", {"90%", "100%", "110%", "125%", "150%"}},
  };
  for (const auto& c : choices) {
    const auto& spec = action(node, c.id);
    EXPECT_EQ(spec.label, c.label);
    EXPECT_EQ(input_description(spec), c.description) << c.id;
    // The checks below index the first parameter, so a choice with any other number of parameters
    // ends the test here.
    ASSERT_EQ(spec.params.size(), 1U);
    EXPECT_EQ(spec.params[0].name, "choice");
    EXPECT_EQ(spec.params[0].options, c.options) << c.id;
  }
  EXPECT_EQ(payload(action(node, "theme"), R"({"choice":"Light"})"),
            R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Light"}}})");
}

TEST(AppearanceSection, CurrentValuesComeFromTheDocumentThenTheStoredRecord) {
  // The theme and text scale differ from what the document later supplies or leaves out, so each
  // source can be told apart. The scale of 1.2 must come back as the label Large.
  AppearancePrefs stored;
  stored.theme = "Dracula";
  stored.ui_scale = 1.25;
  stored.text_scale = 1.2;
  StateDocument empty;
  auto node = appearance_section(empty, stored);
  // Here a switch acts as a command for the opposite state: with high contrast off, the label says
  // turn on and the payload without arguments carries true. The accessibility switches differ, as
  // they re-send their current value.
  EXPECT_EQ(action(node, "high_contrast").label, "Turn on high contrast");
  EXPECT_EQ(payload(action(node, "high_contrast")),
            R"({"SetSetting":{"key":"appearance.high_contrast","value":{"Bool":true}}})");
  EXPECT_EQ(action(node, "reduce_motion").label, "Turn on reduced motion");
  // Without a choice each re-sends its current value; the UI scale's is
  // "100%" whatever is stored.
  EXPECT_EQ(payload(action(node, "ui_scale")),
            R"({"SetSetting":{"key":"appearance.ui_scale","value":{"Text":"100%"}}})");
  EXPECT_EQ(payload(action(node, "text_size")),
            R"({"SetSetting":{"key":"appearance.text_size","value":{"Text":"Large"}}})");
  EXPECT_EQ(payload(action(node, "theme")), R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dracula"}}})");

  // The stored theme is still Dracula, so Nord can only come from the document. Setting high
  // contrast to true there turns the label round to "Turn off".
  StateDocument document;
  ASSERT_TRUE(document.put(ObjId::root(), "appearance.theme", ScalarValue("Nord")));
  ASSERT_TRUE(document.put(ObjId::root(), "appearance.high_contrast", ScalarValue(true)));
  node = appearance_section(document, stored);
  EXPECT_EQ(payload(action(node, "theme")), R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Nord"}}})");
  EXPECT_EQ(action(node, "high_contrast").label, "Turn off high contrast");
}

} // namespace
