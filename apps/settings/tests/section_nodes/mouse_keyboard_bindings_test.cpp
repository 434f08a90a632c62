/*
 * Checks that each binding function finds a published mouse and keyboard action by id and wraps a
 * plain value in the argument that action expects. The bindings take their sources from the
 * settings file, so the fixture writes one before every test. An id that the section does not
 * publish, or a source action that is not available at that position, gives an empty result.
 */
#include "section_nodes/mouse_keyboard_bindings.hpp"

#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace settings;
using nlohmann::ordered_json;

// "settings.json" configures "us" and "de", which every layout list installs.
class MouseKeyboardBindings : public ::testing::Test {
protected:
  void SetUp() override {
    kavo_test::write_file(*settings_json_path(),
                          R"({"version": 1, "input": {"keyboard_layout": "us", "keyboard_layouts": ["us", "de"]}})");
  }

  // Members are constructed before SetUp runs, so the settings path is already inside the sandbox
  // when the file is written.
  kavo_test::XdgSandbox sandbox;
};

TEST_F(MouseKeyboardBindings, TextBindingWritesTheActionsOwnArgument) {
  const struct {
    std::string action;
    std::string argument;
  } cases[] = {
      {"add-source", "label"},
      {"acceleration-profile", "choice"},
      {"active-source", "choice"},
      {"tap-to-click", "value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const auto binding = mouse_keyboard_binding(c.action);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->resource_id, "settings.section:mouse_keyboard");
    // Calling the encoder directly shows only which argument name is used: "Flat" is wrapped even
    // for "tap-to-click", whose value is otherwise a boolean.
    EXPECT_EQ((*binding->encoder)("Flat").values, (ordered_json{{c.argument, "Flat"}}));
  }
  // The added label is one the published action offers.
  const auto add = mouse_keyboard_binding("add-source");
  // Taken from the published options because the installed layouts, and so the first one offered,
  // can differ between machines.
  const auto offered = add->spec.params.at(0).options.at(0);
  EXPECT_EQ(add->invocation(offered)->args.values, (ordered_json{{"label", offered}}));
  EXPECT_FALSE(mouse_keyboard_binding("timezone").has_value());
}

TEST_F(MouseKeyboardBindings, NumberAndSwitchBindingsSendValue) {
  const auto speed = pointer_speed_binding("touchpad-speed");
  ASSERT_TRUE(speed.has_value());
  EXPECT_EQ(speed->invocation(0.25)->args.values, (ordered_json{{"value", 0.25}}));
  const auto tap = mouse_keyboard_toggle_binding("tap-to-click");
  ASSERT_TRUE(tap.has_value());
  EXPECT_EQ(tap->invocation(true)->args.values, (ordered_json{{"value", true}}));
  EXPECT_FALSE(pointer_speed_binding("brightness").has_value());
}

TEST_F(MouseKeyboardBindings, SourceBindingsFollowTheStoredSources) {
  // "de" is stored second, so it can move up, and its payload carries the zero-based index 1.
  const auto german_up = input_source_action_binding("de", "move-up");
  ASSERT_TRUE(german_up.has_value());
  EXPECT_EQ(german_up->resource_id, "settings.input-source:de");
  EXPECT_EQ(german_up->spec.encode({}).payload, R"({"MoveUp":{"index":1}})");

  // "us" is already first and has nowhere to move up to, while "fr" is not among the stored
  // sources at all.
  EXPECT_FALSE(input_source_action_binding("us", "move-up").has_value());
  EXPECT_FALSE(input_source_action_binding("fr", "remove").has_value());
}

} // namespace
