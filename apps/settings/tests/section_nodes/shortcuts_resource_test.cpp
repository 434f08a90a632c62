/*
 * Checks the keyboard shortcuts section: one switch for Vim-style navigation, followed by a text
 * choice per shortcut in a fixed order. Each action encodes a SetSetting on its own key. The
 * switch takes its state from the StateDocument if the key is there and from the saved desktop
 * controls settings if not, then offers the opposite.
 */
#include "section_nodes/shortcuts_resource.hpp"

#include "model/shortcuts/shortcut_catalog.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/temp_dir.hpp>
#include <settings_store/shortcuts.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

// The payload is the JSON text alone; the operation type is not checked through this helper.
std::string payload(const kavo_actions::ActionSpec& spec, const char* args) {
  return spec.encode(ActionArgs{nlohmann::ordered_json::parse(args)}).payload;
}

TEST(KeyboardShortcutsSection, PublishesTheSwitchAndEveryShortcutInCatalogueOrder) {
  StateDocument document;
  const auto node = keyboard_shortcuts_section(document);
  EXPECT_EQ(node.id, "settings.section:keyboard_shortcuts");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Keyboard Shortcuts");
  EXPECT_TRUE(node.children.empty());
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
    EXPECT_EQ(spec.mode, kavo_actions::mode_set_setting) << spec.id;
  }
  // The switch comes first, and the tests below rely on that when they take the front action. A
  // new shortcut has to be added here at its place in the order.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"vim-mode",
                                      "search",
                                      "overview",
                                      "lock",
                                      "quick-settings",
                                      "help",
                                      "focus-previous-window",
                                      "focus-next-window",
                                      "previous-tab",
                                      "next-tab",
                                      "previous-strip",
                                      "next-strip",
                                      "previous-workspace",
                                      "next-workspace",
                                      "move-group-left",
                                      "move-group-right",
                                      "resize-narrower",
                                      "resize-wider"}));
  EXPECT_EQ(node.actions[0].label, "Turn on Vim-style desktop navigation");
  // With no argument the switch encodes the flip of its state: it is off here, so the payload
  // carries true.
  EXPECT_EQ(payload(node.actions[0], "{}"), R"({"SetSetting":{"key":"shortcuts.vim_mode","value":{"Bool":true}}})");

  const auto* focus = node.find_action("focus-previous-window");
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->label, "Set Focus previous window shortcut");
  // The hint shown for the field is kept in the action's input JSON, apart from the parameter's
  // own description checked below.
  EXPECT_EQ(std::get<nlohmann::ordered_json>(focus->input).value("description", ""), "e.g. Super+K");
  ASSERT_EQ(focus->params.size(), 1U);
  EXPECT_EQ(focus->params[0].name, "choice");
  EXPECT_EQ(focus->params[0].description, "Shortcut");
  EXPECT_EQ(focus->params[0].required, 1);
  // A shortcut is free text, so no options are listed even though the parameter is named choice
  // like those of a pick list.
  EXPECT_TRUE(focus->params[0].options.empty());
  EXPECT_EQ(payload(*focus, R"({"choice": "Super+H"})"),
            R"({"SetSetting":{"key":"shortcuts.focus_previous_window","value":{"Text":"Super+H"}}})");
  // Leaving the choice out encodes an empty text and does not fail.
  EXPECT_EQ(payload(*focus, "{}"), R"({"SetSetting":{"key":"shortcuts.focus_previous_window","value":{"Text":""}}})");
}

// A value of the wrong type is not an error: the text "yes" gives the same label as false.
TEST(KeyboardShortcutsSection, TheSwitchReadsTheStateDocument) {
  const struct {
    std::string name;
    std::optional<kavo_ui::ScalarValue> stored;
    std::string label;
  } cases[] = {
      {"on", kavo_ui::ScalarValue(true), "Turn off Vim-style desktop navigation"},
      {"off", kavo_ui::ScalarValue(false), "Turn on Vim-style desktop navigation"},
      {"not a boolean", kavo_ui::ScalarValue("yes"), "Turn on Vim-style desktop navigation"},
  };
  for (const auto& c : cases) {
    StateDocument document;
    // Each case gets a fresh document with the value on its root object, which is where the
    // section looks for the key.
    ASSERT_TRUE(document.put(ObjId::root(), vim_mode_key, *c.stored));
    EXPECT_EQ(keyboard_shortcuts_section(document).actions.front().label, c.label) << c.name;
  }
}

// While another section is shown the document holds no switch: the stored
// value decides what it says and does.
TEST(KeyboardShortcutsSection, TheSwitchOfAPageNotShownFollowsTheStoredValue) {
  // save() below writes real settings, so the sandbox has to exist first to keep them in a
  // temporary place.
  kavo_test::XdgSandbox sandbox;
  for (bool stored : {true, false}) {
    ASSERT_TRUE(settings_store::DesktopControlsConfig{.vim_navigation = stored}.save());
    // An empty document forces the fallback to the value just saved.
    const auto node = keyboard_shortcuts_section(StateDocument());
    const auto& spec = node.actions.front();
    // Label and payload must agree: a stored true gives Turn off with a payload of false, and a
    // stored false gives Turn on with true.
    EXPECT_EQ(spec.label, std::string(stored ? "Turn off" : "Turn on") + " Vim-style desktop navigation");
    EXPECT_EQ(payload(spec, "{}"),
              std::string(R"({"SetSetting":{"key":"shortcuts.vim_mode","value":{"Bool":)") +
                  (stored ? "false" : "true") + "}}}");
  }
}

} // namespace
