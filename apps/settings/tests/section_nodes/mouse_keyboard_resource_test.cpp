/*
 * Checks the node that mouse_keyboard_section builds from a state document, the preferences and
 * the installed layouts. The section's actions cover switches, speeds and choices, and its
 * children stand for the configured input sources, whose actions depend on their position. Most
 * tests go through build with an empty document, then read the published specs or encode an action
 * and compare its payload as exact text. The text assistance tests pass their own document, since
 * there the document and the stored settings decide the label and the payload. The last tests call
 * two helpers directly with inputs the section would hardly produce.
 */
#include "section_nodes/mouse_keyboard_resource.hpp"

#include "input_sources/xkb_layouts.hpp"

#include <kavo_test/source_dir.hpp>
#include <kavo_test/temp_dir.hpp>
#include <settings_store/sections.hpp>

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::ActionSpec;
using kavo_actions::EncodedAction;
using kavo_actions::Resource;
using Ids = std::vector<std::string>;

// The layouts a small rules file installs: English (UK), English (US),
// French, German and Spanish.
const std::vector<KeyboardLayoutOption> installed =
    load_xkb_layouts({kavo_test::source_path("apps/settings/tests/section_nodes/fixtures/evdev.xml")});

// Builds preferences whose active layout is the first source, or "us" when there are none.
SettingsPrefs with_sources(std::vector<std::string> sources) {
  SettingsPrefs prefs;
  // This must come before the move below, which leaves sources without its contents to read.
  prefs.input.keyboard_layout = sources.empty() ? "us" : sources.front();
  prefs.input.keyboard_layouts = std::move(sources);
  return prefs;
}

// The document is empty and is destroyed on return, before the callers encode any action of the
// result.
Resource build(const SettingsPrefs& prefs, const std::vector<KeyboardLayoutOption>& layouts = installed) {
  const kavo_ui::StateDocument document;
  return mouse_keyboard_section(document, prefs, layouts);
}

// Keeps the published order and any duplicates, so comparing the result with a list checks order
// and count as well as presence.
Ids action_ids(const Resource& node) {
  Ids ids;
  for (const auto& action : node.actions) {
    ids.push_back(action.id);
  }
  return ids;
}

bool has_action(const Resource& node, std::string_view id) {
  return node.find_action(id) != nullptr;
}

// Returns a reference into the node, which must therefore outlive it. A missing id records a
// failure without ending the test, since a helper that returns a value cannot use the ASSERT
// macros.
const ActionSpec& mk_action(const Resource& node, std::string_view id) {
  const ActionSpec* spec = node.find_action(id);
  if (spec == nullptr) {
    ADD_FAILURE() << "no action " << id;
    // Static, so that the reference stays valid after the function returns.
    static const ActionSpec none;
    return none;
  }
  return *spec;
}

// Parses the text instead of building an object, so the test tables can hold arguments as plain
// strings. Malformed JSON throws.
ActionArgs mk_args(const char* json) {
  return ActionArgs{nlohmann::ordered_json::parse(json)};
}

TEST(MouseKeyboardSection, PublishesItsActionsInOrder) {
  // Without the fixture the layout list would be empty and later comparisons would fail for a
  // misleading reason, so this is checked first.
  ASSERT_EQ(installed.size(), 5u) << "the rules fixture is read";
  const auto node = build(with_sources({"us"}));
  EXPECT_EQ(node.id, "settings.section:mouse_keyboard");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Mouse & Keyboard");
  // "active-source" and "add-source" close the list because both apply here: "us" is installed,
  // and other installed layouts remain to be added. Other source lists can drop either one.
  EXPECT_EQ(action_ids(node),
            (Ids{"touchpad-natural-scroll",
                 "mouse-natural-scroll",
                 "tap-to-click",
                 "tap-drag",
                 "disable-while-typing",
                 "middle-emulation",
                 "left-handed",
                 "touchpad-gestures",
                 "touchpad-speed",
                 "mouse-speed",
                 "key-repeat",
                 "acceleration-profile",
                 "compose-key",
                 "spell-checking",
                 "auto-correct",
                 "active-source",
                 "add-source"}));
  EXPECT_EQ(mk_action(node, "left-handed").label, "Set left-handed pointer buttons");
  EXPECT_EQ(mk_action(node, "key-repeat").label, "Set key-repeat rate");
  EXPECT_EQ(mk_action(node, "add-source").label, "Add keyboard input source");
}

// The shape of each kind of action: its parameter, operation kind and tags.
TEST(MouseKeyboardSection, DescribesEachKindOfAction) {
  const auto node = build(with_sources({"us"}));
  // One row for each shape: switch, speed, choice and adding a source. The last differs in more
  // than its parameter, as it names its argument "label" and belongs to another operation kind and
  // tag.
  const struct {
    std::string id;
    std::string param;
    std::string description;
    kavo_actions::ParamKind kind;
    std::string operation_kind;
    std::string domain_tag;
    std::string input_description;
  } cases[] = {
      {"tap-to-click",
       "value",
       "Whether this local preference is enabled",
       kavo_actions::ParamKind::boolean,
       "settings.input-operation",
       "input",
       "On or off on this device"},
      {"mouse-speed",
       "value",
       "New local input value",
       kavo_actions::ParamKind::number,
       "settings.input-operation",
       "input",
       "0.0 – 1.0"},
      {"compose-key",
       "choice",
       "Device-local input value",
       kavo_actions::ParamKind::text,
       "settings.input-operation",
       "input",
       "Choose an input preference"},
      {"add-source",
       "label",
       "Installed layout",
       kavo_actions::ParamKind::text,
       "settings.keyboard-source-operation",
       "input-source",
       "Choose an installed keyboard layout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& spec = mk_action(node, c.id);
    // The lines below index the first parameter, so the count has to be right before they run.
    ASSERT_EQ(spec.params.size(), 1u);
    EXPECT_EQ(spec.params[0].name, c.param);
    EXPECT_EQ(spec.params[0].description, c.description);
    EXPECT_EQ(spec.params[0].kind, c.kind);
    EXPECT_EQ(spec.params[0].required, 1);
    EXPECT_EQ(spec.operation_kind, c.operation_kind);
    EXPECT_EQ(spec.mode, kavo_actions::mode_effect);
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", c.domain_tag}));
    EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input)["description"], c.input_description);
  }
  // The range is only described here. The encoder does not clamp to it, as the decoding test shows
  // with 1.7 and -0.2.
  EXPECT_EQ(mk_action(node, "touchpad-speed").params[0].schema,
            nlohmann::ordered_json::parse(R"({"minimum":0.0,"maximum":1.0})"));
  EXPECT_EQ(mk_action(node, "compose-key").params[0].options,
            (std::vector<std::string>{"Disabled", "Right Alt", "Menu", "Caps Lock", "Right Super", "Left Super"}));
  EXPECT_EQ(mk_action(node, "acceleration-profile").params[0].options, (std::vector<std::string>{"Adaptive", "Flat"}));
}

// What each decoder yields, with its argument and without; the argument check
// refuses a call without a required argument first, so the fallbacks are
// reached only by calling the encoder directly.
TEST(MouseKeyboardSection, DecodesEachActionWithItsFallback) {
  const auto node = build(with_sources({"us", "de"}));
  // Fallbacks are false for a switch, 0.0 for a speed and the first option for a choice. With "us"
  // and "de" configured, the layouts left to add are English (UK), French and Spanish, so an
  // absent label adds English (UK). A whole number such as 1 is sent as 1.0. The js delimiter is
  // needed where a label ends in a bracket followed by a quote, which would otherwise close the
  // raw string.
  const struct {
    std::string id;
    std::string args;
    EncodedAction expected;
  } cases[] = {
      {"tap-to-click", R"({"value":true})", {"settings.input-operation", R"({"SetTapToClick":{"enabled":true}})"}},
      {"tap-to-click", "{}", {"settings.input-operation", R"({"SetTapToClick":{"enabled":false}})"}},
      {"touchpad-gestures",
       R"({"value":true})",
       {"settings.input-operation", R"({"SetTouchpadGestures":{"enabled":true}})"}},
      {"touchpad-speed",
       R"({"value":1.7})",
       {"settings.input-operation", R"({"SetTouchpadPointerSpeed":{"value":1.7}})"}},
      {"touchpad-speed",
       R"({"value":-0.2})",
       {"settings.input-operation", R"({"SetTouchpadPointerSpeed":{"value":-0.2}})"}},
      {"touchpad-speed", "{}", {"settings.input-operation", R"({"SetTouchpadPointerSpeed":{"value":0.0}})"}},
      {"mouse-speed", R"({"value":0.25})", {"settings.input-operation", R"({"SetMousePointerSpeed":{"value":0.25}})"}},
      {"key-repeat", R"({"value":1})", {"settings.input-operation", R"({"SetKeyRepeat":{"value":1.0}})"}},
      {"acceleration-profile",
       R"({"choice":"Flat"})",
       {"settings.input-operation", R"({"SetAccelerationProfile":{"profile":"Flat"}})"}},
      {"acceleration-profile",
       "{}",
       {"settings.input-operation", R"({"SetAccelerationProfile":{"profile":"Adaptive"}})"}},
      {"compose-key", "{}", {"settings.input-operation", R"({"SetComposeKey":{"key":"Disabled"}})"}},
      {"compose-key", R"({"choice":"Hyper"})", {"settings.input-operation", R"({"SetComposeKey":{"key":"Hyper"}})"}},
      {"active-source", "{}", {"settings.input-operation", R"js({"SetActiveSource":{"label":"English (US)"}})js"}},
      {"active-source",
       R"({"choice":"German"})",
       {"settings.input-operation", R"({"SetActiveSource":{"label":"German"}})"}},
      {"add-source", R"({"label":"French"})", {"settings.keyboard-source-operation", R"({"Add":{"label":"French"}})"}},
      {"add-source", "{}", {"settings.keyboard-source-operation", R"js({"Add":{"label":"English (UK)"}})js"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.args);
    EXPECT_EQ(mk_action(node, c.id).encode(mk_args(c.args.c_str())), c.expected);
  }
  // The checked path refuses a missing value, a number written as text and null, so none of them
  // reaches the encoder and turns into 0.0.
  for (const char* refused : {"{}", R"({"value":"0.5"})", R"({"value":null})"}) {
    EXPECT_FALSE(ActionSpec::build_json(mk_action(node, "touchpad-speed"), mk_args(refused)).has_value()) << refused;
  }
}

// Installed labels are offered for adding by their bytes, not as people
// would sort them, and the first of that order is what an absent label adds.
TEST(MouseKeyboardSection, OffersLayoutsToAddInByteOrder) {
  // "us" is configured and so not offered. The rest are passed in a different order from the
  // expected one: "Z" is byte 0x5A, "a" is 0x61 and "É" begins with 0xC3 in UTF-8, which puts Zulu
  // first and Élan last.
  const std::vector<KeyboardLayoutOption> layouts = {
      {"us", "English (US)"}, {"ara", "arabic"}, {"fo", "Élan"}, {"zu", "Zulu"}};
  const auto node = build(with_sources({"us"}), layouts);
  const auto& add = mk_action(node, "add-source");
  EXPECT_EQ(add.params[0].options, (std::vector<std::string>{"Zulu", "arabic", "Élan"}));
  EXPECT_EQ(add.encode({}).payload, R"({"Add":{"label":"Zulu"}})");
}

// Finds a child by its full id and gives null when there is none. The pointer refers into the
// node's children, so it is valid only while that node lives unchanged.
const Resource* child(const Resource& node, std::string_view id) {
  const auto found = std::ranges::find(node.children, id, &Resource::id);
  return found == node.children.end() ? nullptr : &*found;
}

TEST(MouseKeyboardSection, PublishesOneNodePerConfiguredSource) {
  // Position decides a source's actions: the first cannot move up, the last cannot move down, and
  // a single source cannot even be removed. The rows then vary the installed layouts to show that
  // titles and the section's own two source actions depend on them, while the children follow the
  // configured sources alone.
  const struct {
    std::string name;
    std::vector<std::string> sources;
    std::vector<KeyboardLayoutOption> layouts;
    // Per source: its node's title and action ids.
    std::vector<std::pair<std::string, Ids>> nodes;
    std::vector<std::string> active_options; // empty: no "active-source"
    // False in three situations: four sources are already configured, no layouts are installed, or
    // every installed layout is in use.
    bool add_source;
  } cases[] = {
      {"two installed sources",
       {"us", "de"},
       installed,
       {{"English (US)", {"move-down", "remove"}}, {"German", {"move-up", "remove"}}},
       {"English (US)", "German"},
       true},
      {"one source", {"us"}, installed, {{"English (US)", {}}}, {"English (US)"}, true},
      {"four sources leave no room to add",
       {"us", "de", "fr", "gb"},
       installed,
       {{"English (US)", {"move-down", "remove"}},
        {"German", {"move-up", "move-down", "remove"}},
        {"French", {"move-up", "move-down", "remove"}},
        {"English (UK)", {"move-up", "remove"}}},
       {"English (US)", "German", "French", "English (UK)"},
       false},
      {"an uninstalled code is named by itself and cannot be made active",
       {"us", "xx"},
       installed,
       {{"English (US)", {"move-down", "remove"}}, {"xx", {"move-up", "remove"}}},
       {"English (US)"},
       true},
      {"no installed layouts",
       {"us", "de"},
       {},
       {{"us", {"move-down", "remove"}}, {"de", {"move-up", "remove"}}},
       {},
       false},
      {"every installed layout configured",
       {"us", "de"},
       {{"us", "English (US)"}, {"de", "German"}},
       {{"English (US)", {"move-down", "remove"}}, {"German", {"move-up", "remove"}}},
       {"English (US)", "German"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto node = build(with_sources(c.sources), c.layouts);
    // The loop walks children, expected nodes and sources with one index, so the counts must match
    // before it starts.
    ASSERT_EQ(node.children.size(), c.nodes.size());
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
      const auto& source = node.children[i];
      EXPECT_EQ(source.id, "settings.input-source:" + c.sources[i]);
      EXPECT_EQ(source.type, "settings.input-source");
      EXPECT_EQ(source.title, c.nodes[i].first);
      EXPECT_EQ(action_ids(source), c.nodes[i].second);
    }
    // Only sources with an installed layout can be made active. When none has one, the action is
    // left out instead of being published with no options.
    if (c.active_options.empty()) {
      EXPECT_FALSE(has_action(node, "active-source"));
    } else {
      EXPECT_EQ(mk_action(node, "active-source").params[0].options, c.active_options);
    }
    EXPECT_EQ(has_action(node, "add-source"), c.add_source);
  }
}

TEST(MouseKeyboardSection, SourceActionsCarryTheirIndex) {
  // "de" sits in the middle of three, the position where all three actions are published, and each
  // must carry its index 1.
  const auto node = build(with_sources({"us", "de", "fr"}));
  const Resource* german = child(node, "settings.input-source:de");
  ASSERT_NE(german, nullptr);
  const struct {
    std::string id;
    std::string label;
    std::string payload;
  } cases[] = {
      {"move-up", "Move input source up", R"({"MoveUp":{"index":1}})"},
      {"move-down", "Move input source down", R"({"MoveDown":{"index":1}})"},
      {"remove", "Remove input source", R"({"Remove":{"index":1}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& spec = mk_action(*german, c.id);
    EXPECT_EQ(spec.label, c.label);
    EXPECT_TRUE(spec.params.empty());
    // No arguments are passed: the index is fixed when the node is built. After the source list
    // changes, an older node would still send the old position.
    EXPECT_EQ(spec.encode({}), (EncodedAction{"settings.keyboard-source-operation", c.payload}));
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "input-source"}));
  }
}

// The 300 sources are far above the four at which adding stops, so that limit does not shorten the
// list of nodes. The codes are not installed layouts either, and they still get their nodes.
TEST(MouseKeyboardSection, CutsTheSourceNodesAfter256) {
  std::vector<std::string> sources;
  for (int i = 0; i < 300; ++i) {
    sources.push_back("l" + std::to_string(i));
  }
  const auto node = build(with_sources(sources));
  ASSERT_EQ(node.children.size(), 256u);
  // The last node shown still moves down: 44 more sources follow it.
  EXPECT_EQ(action_ids(node.children.back()), (Ids{"move-up", "move-down", "remove"}));
}

// The switches of text assistance flip the value the document holds; a
// missing value, or one that is not a boolean, counts as on.
TEST(MouseKeyboardSection, TextAssistanceSwitchesFlipTheDocumentValue) {
  const struct {
    std::string name;
    // No value means that nothing is put into the document, which is a different case from storing
    // false.
    std::optional<kavo_ui::ScalarValue> stored;
    std::string label;
    std::string payload;
  } cases[] = {
      {"no entry",
       std::nullopt,
       "Turn off spell checking while typing",
       R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})"},
      {"stored off",
       kavo_ui::ScalarValue(false),
       "Turn on spell checking while typing",
       R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})"},
      {"a text is no boolean",
       kavo_ui::ScalarValue("false"),
       "Turn off spell checking while typing",
       R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_ui::StateDocument document;
    if (c.stored) {
      ASSERT_TRUE(document.put(kavo_ui::ObjId::root(), "text.check_spelling", *c.stored).has_value());
    }
    const auto node = mouse_keyboard_section(document, with_sources({"us"}), installed);
    const auto& spec = mk_action(node, "spell-checking");
    EXPECT_EQ(spec.label, c.label);
    // The payload holds the value to set and not a toggle, so it is decided when the node is
    // built. These switches also use the general "settings.action" kind instead of the input
    // operation kind.
    EXPECT_EQ(spec.encode({}), (EncodedAction{"settings.action", c.payload}));
    // Every row changes the spelling entry alone, so the other switch must keep its default of on.
    EXPECT_EQ(mk_action(node, "auto-correct").label, "Turn off automatic spelling correction");
  }
}

// While another section is shown the document holds no switch: the stored
// value decides what the switch says and does, never the default.
TEST(MouseKeyboardSection, TextAssistanceSwitchesOfAPageNotShownFollowTheStoredValue) {
  kavo_test::XdgSandbox sandbox;
  // The two stored values differ, so a switch that read the other's entry, or used the default for
  // both, would show the wrong label.
  ASSERT_TRUE(settings_store::update_section("text_assistance", {{"check_spelling", false}, {"auto_correct", true}}));
  kavo_ui::StateDocument document;
  auto node = mouse_keyboard_section(document, with_sources({"us"}), installed);
  EXPECT_EQ(mk_action(node, "spell-checking").label, "Turn on spell checking while typing");
  EXPECT_EQ(mk_action(node, "spell-checking").encode({}).payload,
            R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})");
  EXPECT_EQ(mk_action(node, "auto-correct").label, "Turn off automatic spelling correction");

  // The document now says true while the store still says false, which shows that an entry in the
  // document wins over the stored value.
  ASSERT_TRUE(document.put(kavo_ui::ObjId::root(), "text.check_spelling", kavo_ui::ScalarValue(true)).has_value());
  // The node has to be built again, because the label and payload of the earlier one were fixed
  // from the stored value.
  node = mouse_keyboard_section(document, with_sources({"us"}), installed);
  EXPECT_EQ(mk_action(node, "spell-checking").label, "Turn off spell checking while typing") << "the shown page";
}

TEST(InputChoiceAction, WithoutOptionsFallsBackToEmptyText) {
  // The section leaves this action out when it has no options, so the helper is called directly to
  // reach the case. With no first option to fall back to, the label is sent as empty text, and the
  // function passed last determines that the payload is a SetActiveSource.
  const auto spec = input_choice_action(
      "active-source", "Set active keyboard input source", {}, &input_choice<input_operation::SetActiveSource>);
  EXPECT_TRUE(spec.params[0].options.empty());
  EXPECT_EQ(spec.encode({}).payload, R"({"SetActiveSource":{"label":""}})");
}

TEST(FindInputSourceResource, TakesTheFirstNodeOfTheCode) {
  auto first = Resource{"settings.input-source:de", "settings.input-source", "German", {}, {}};
  // A copy with the same id but another title, so the comparison below can tell which of the two
  // was returned.
  auto second = first;
  second.title = "Second";
  const std::vector<Resource> nodes = {
      Resource{"settings.input-source:us", "settings.input-source", "English (US)", {}, {}}, first, second};
  EXPECT_EQ(find_input_source_resource(nodes, "de"), first);
  EXPECT_EQ(find_input_source_resource(nodes, "fr"), std::nullopt);
  // The argument is the bare layout code. A full node id matches nothing, even though a node with
  // that id is in the list.
  EXPECT_EQ(find_input_source_resource(nodes, "settings.input-source:de"), std::nullopt);
}

} // namespace
