/*
 * Checks the actions the sound section publishes and the bindings that lead to them. Each test
 * builds the section afresh with sound_section() and finds actions by position or by id. Where the
 * payload matters, it runs an action's encode on JSON arguments and compares what comes out. The
 * binding test starts from an id instead and follows one level value through its invocation to the
 * encoded text. No state passes between the tests, so their order doesn't matter.
 */
#include "section_resources/sound_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using kavo_actions::ParamKind;

// Expected both as the operation_kind an action publishes and as the operation type its encode
// returns, so the two can't drift apart unnoticed.
constexpr std::string_view audio_kind = "settings.audio-operation";

TEST(SoundSection, PublishesTheFiveSwitchesAndLevelsFirst) {
  const auto node = sound_section();
  EXPECT_EQ(node.id, "settings.section:sound");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Sound");
  // The entries stand in publishing order, because the loop below pairs them with node.actions by
  // index. The level flag picks which parameter checks run, and tag is the last of the three
  // contract tags.
  const struct {
    std::string id;
    std::string label;
    std::string input;
    bool level;
    std::string tag;
  } expected[] = {
      {"muted", "Set output mute", "On or off on this device", false, "hardware"},
      {"volume", "Set output volume", "A value from 0 to 1", true, "hardware"},
      {"balance", "Set output balance", "A value from 0 to 1", true, "session"},
      {"mono", "Set mono output", "On or off on this device", false, "session"},
      {"input-volume", "Set input volume", "A value from 0 to 1", true, "hardware"},
  };
  // Fatal, because the loop indexes node.actions up to entry 4. It asks for at least five since
  // further actions follow, and the next test pins the full list.
  ASSERT_GE(node.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& spec = node.actions[i];
    const auto& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(spec.id, want.id);
    EXPECT_EQ(spec.label, want.label);
    // std::get throws when input holds another alternative, so this also requires the input to be
    // described as ordered JSON.
    EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input)["description"], want.input);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.operation_kind, audio_kind);
    // Comparing whole vectors pins the order of the tags as well as their presence.
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "audio", want.tag}));
    ASSERT_EQ(spec.params.size(), 1U);
    const auto& param = spec.params[0];
    EXPECT_EQ(param.name, "value");
    EXPECT_EQ(param.required, 1);
    if (want.level) {
      EXPECT_EQ(param.kind, ParamKind::number);
      EXPECT_EQ(param.description, "Value");
      // The published range doesn't bind the encoder: the decoder test below sends 1.5 to balance
      // and gets 1.5 back.
      EXPECT_EQ(param.schema, (nlohmann::ordered_json{{"minimum", 0.0}, {"maximum", 1.0}}));
    } else {
      EXPECT_EQ(param.kind, ParamKind::boolean);
      EXPECT_EQ(param.description, "Enabled");
    }
  }
}

TEST(SoundSection, TheSpeakerAndMicrophoneTestsFollowTheInputVolume) {
  const auto node = sound_section();
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
  }
  // An exact match on the whole list, so adding, removing or moving an action in the section means
  // changing this test too.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"muted",
                                      "volume",
                                      "balance",
                                      "mono",
                                      "input-volume",
                                      "diagnostics",
                                      "test-left",
                                      "test-right",
                                      "microphone-meter"}));
  // An operation without data is a bare JSON string, quotes included, while one with data is an
  // object keyed by the operation's name. The left and right tests share TestChannel and differ
  // just in its left flag.
  const struct {
    std::string id;
    std::string label;
    std::string payload;
  } tests[] = {
      {"diagnostics", "Show or hide speaker diagnostics", R"("ToggleDiagnostics")"},
      {"test-left", "Test left speaker", R"({"TestChannel":{"left":true}})"},
      {"test-right", "Test right speaker", R"({"TestChannel":{"left":false}})"},
      {"microphone-meter", "Start or stop microphone meter", R"("ToggleMicrophoneMeter")"},
  };
  for (const auto& test : tests) {
    SCOPED_TRACE(test.id);
    const auto* spec = node.find_action(test.id);
    // Fatal, since the lines below dereference spec.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->label, test.label);
    EXPECT_EQ(spec->operation_kind, audio_kind);
    EXPECT_EQ(spec->contract.tags, (std::vector<std::string>{"device-local", "audio", "diagnostic"}));
    EXPECT_TRUE(spec->params.empty());
    // These actions declare no parameters, so an empty object is a complete set of arguments.
    const auto encoded = spec->encode(ActionArgs{nlohmann::ordered_json::object()});
    EXPECT_EQ(encoded.operation_type, audio_kind);
    // Parsing both sides makes this a comparison of JSON values, not of spacing or key order. The
    // decoder test compares the raw text.
    EXPECT_EQ(nlohmann::json::parse(encoded.payload), nlohmann::json::parse(test.payload));
    const auto binding = sound_action_binding(test.id);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->action_id, test.id);
    EXPECT_EQ(binding->resource_id, "settings.section:sound");
  }
  EXPECT_FALSE(sound_action_binding("speaker-test").has_value()) << "an id the section does not publish";
}

TEST(SoundSection, DecodersFillTheirVariantAndPassLevelsOnUnclamped) {
  const auto node = sound_section();
  // A missing value falls back instead of failing: {} encodes muted as false and volume as 0.0.
  // The balance case shows that 1.5 isn't cut to the published maximum of 1.
  const struct {
    std::string action;
    std::string args;
    std::string payload;
  } cases[] = {
      {"muted", R"({"value":true})", R"({"SetOutputMuted":{"muted":true}})"},
      {"muted", R"({})", R"({"SetOutputMuted":{"muted":false}})"},
      {"mono", R"({"value":true})", R"({"SetMono":{"enabled":true}})"},
      {"volume", R"({"value":0.3})", R"({"SetOutputVolume":{"value":0.3}})"},
      {"volume", R"({})", R"({"SetOutputVolume":{"value":0.0}})"},
      {"balance", R"({"value":1.5})", R"({"SetBalance":{"value":1.5}})"},
      {"input-volume", R"({"value":0.46})", R"({"SetInputVolume":{"value":0.46}})"},
  };
  for (const auto& c : cases) {
    const auto* spec = node.find_action(c.action);
    ASSERT_NE(spec, nullptr) << c.action;
    // The payload is compared as text, so number formatting counts too: a zero level has to read
    // 0.0, not 0.
    EXPECT_EQ(spec->encode(ActionArgs{nlohmann::ordered_json::parse(c.args)}),
              (EncodedAction{std::string(audio_kind), c.payload}))
        << c.action << " " << c.args;
  }
}

// A binding carries its own copy of the spec, and these checks hold its label and tags to those of
// the action published under the same id.
TEST(SoundSection, BindingsBuildTheSectionsOwnActions) {
  for (auto id : {"muted", "mono"}) {
    auto binding = sound_toggle_binding(id);
    ASSERT_TRUE(binding) << id;
    EXPECT_EQ(binding->resource_id, "settings.section:sound");
    // The section here is a temporary that lives until the end of the statement, so the result of
    // find_action is used at once and not kept.
    EXPECT_EQ(binding->spec.label, sound_section().find_action(id)->label);
    EXPECT_EQ(binding->spec.contract.tags, sound_section().find_action(id)->contract.tags);
  }
  for (auto id : {"volume", "input-volume", "balance"}) {
    auto binding = sound_level_binding(id);
    ASSERT_TRUE(binding) << id;
    EXPECT_EQ(binding->spec.label, sound_section().find_action(id)->label);
    EXPECT_EQ(binding->spec.contract.tags, sound_section().find_action(id)->contract.tags);
  }
  auto volume = sound_level_binding("volume");
  // The level travels in two steps: invocation() wraps 0.25 as arguments, then the spec's encode
  // turns these into the payload.
  auto invocation = volume->invocation(0.25);
  ASSERT_TRUE(invocation);
  EXPECT_EQ(volume->spec.encode(invocation->args),
            (EncodedAction{std::string(audio_kind), R"({"SetOutputVolume":{"value":0.25}})"}));
  // Each builder answers only for its own kind of id: a level isn't a toggle, a toggle isn't a
  // level, and diagnostics, which takes no value, isn't a level either.
  EXPECT_FALSE(sound_toggle_binding("volume"));
  EXPECT_FALSE(sound_level_binding("muted"));
  EXPECT_FALSE(sound_level_binding("diagnostics"));

  // The reduced section keeps the id and title of the full one, so only its action list differs.
  const auto lone = sound_section_with_action(*sound_section().find_action("mono"));
  EXPECT_EQ(lone.id, "settings.section:sound");
  EXPECT_EQ(lone.title, "Sound");
  ASSERT_EQ(lone.actions.size(), 1U);
  EXPECT_EQ(lone.actions[0].id, "mono");
}

} // namespace
