/*
 * Checks the sound section, which mixes fixed actions with ones made from the audio devices, cards
 * and streams present. sound_section() reads the current device, while the overload taking an
 * AudioGraph lets a test supply its own lists. Devices and profiles are offered by label, and the
 * encoder turns the chosen label back into a number, using 4294967295 when none matches. The
 * binding functions build the same actions one at a time and return nothing for an unknown id or
 * an option table of the wrong size. Much of the checking concerns limits: 128 options in a choice
 * and 256 nodes of a kind.
 */
#include "section_nodes/sound_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <kavo_test/device.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using kavo_actions::ParamKind;

// One string serves both as the operation kind on an action and as the type of the encoded
// operation.
constexpr std::string_view audio_kind = "settings.audio-operation";

TEST(SoundSection, PublishesTheFiveSwitchesAndLevelsFirst) {
  const auto node = sound_section();
  EXPECT_EQ(node.id, "settings.section:sound");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Sound");
  // The level flag picks which parameter shape to expect. The last field is the third contract
  // tag, which differs between rows: volumes and mute are hardware, balance and mono are session.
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
  // At least this many, not exactly: further fixed actions and the device choices come after
  // these, so the loop covers the table's length alone.
  ASSERT_GE(node.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& spec = node.actions[i];
    const auto& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(spec.id, want.id);
    EXPECT_EQ(spec.label, want.label);
    EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input)["description"], want.input);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.operation_kind, audio_kind);
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "audio", want.tag}));
    ASSERT_EQ(spec.params.size(), 1U);
    const auto& param = spec.params[0];
    EXPECT_EQ(param.name, "value");
    EXPECT_EQ(param.required, 1);
    if (want.level) {
      EXPECT_EQ(param.kind, ParamKind::number);
      EXPECT_EQ(param.description, "Value");
      // The range is advertised in the schema. The decoder does not enforce it, as the test with a
      // balance of 1.5 shows.
      EXPECT_EQ(param.schema, (nlohmann::ordered_json{{"minimum", 0.0}, {"maximum", 1.0}}));
    } else {
      EXPECT_EQ(param.kind, ParamKind::boolean);
      EXPECT_EQ(param.description, "Enabled");
    }
  }
}

TEST(SoundSection, TheSpeakerAndMicrophoneTestsFollowTheInputVolume) {
  // An empty graph: the section carries only its fixed actions.
  const auto node = sound_section(media::audio::AudioGraph{});
  EXPECT_TRUE(node.children.empty());
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
  }
  // Without devices there is no output-device or input-device action, so this is the full fixed
  // list.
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
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->label, test.label);
    EXPECT_EQ(spec->operation_kind, audio_kind);
    EXPECT_EQ(spec->contract.tags, (std::vector<std::string>{"device-local", "audio", "diagnostic"}));
    EXPECT_TRUE(spec->params.empty());
    // These actions have no parameters, so an empty object is all they need. Left and right share
    // one operation and differ in a boolean.
    const auto encoded = spec->encode(ActionArgs{nlohmann::ordered_json::object()});
    EXPECT_EQ(encoded.operation_type, audio_kind);
    // Both sides are parsed first, so this compares JSON values and ignores spacing and key order,
    // unlike the string comparisons elsewhere.
    EXPECT_EQ(nlohmann::json::parse(encoded.payload), nlohmann::json::parse(test.payload));
    // The same id must also be found by the lookup, or the action would be published with no way
    // to bind to it.
    const auto binding = sound_action_binding(test.id);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->action_id, test.id);
    EXPECT_EQ(binding->resource_id, "settings.section:sound");
  }
  EXPECT_FALSE(sound_action_binding("speaker-test").has_value()) << "an id the section does not publish";
}

// A missing value becomes false for a switch and 0.0 for a level, so an empty call to volume sets
// it to zero. A level outside the advertised range goes through as it is: 1.5 stays 1.5.
TEST(SoundSection, DecodersFillTheirVariantAndPassLevelsOnUnclamped) {
  const auto node = sound_section();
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
    EXPECT_EQ(spec->encode(ActionArgs{nlohmann::ordered_json::parse(c.args)}),
              (EncodedAction{std::string(audio_kind), c.payload}))
        << c.action << " " << c.args;
  }
}

TEST(SoundSection, BindingsBuildTheSectionsOwnActions) {
  for (auto id : {"muted", "mono"}) {
    auto binding = sound_toggle_binding(id);
    ASSERT_TRUE(binding) << id;
    EXPECT_EQ(binding->resource_id, "settings.section:sound");
    // The binding is compared with the published action rather than with literals, so the two
    // cannot drift apart in label or tags.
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
  // The invocation puts the level into arguments that the binding's own action can decode; the two
  // are meant to be used together.
  auto invocation = volume->invocation(0.25);
  ASSERT_TRUE(invocation);
  EXPECT_EQ(volume->spec.encode(invocation->args),
            (EncodedAction{std::string(audio_kind), R"({"SetOutputVolume":{"value":0.25}})"}));
  // Each lookup covers its own kind of action. A level id is refused as a toggle, a switch id as a
  // level, and an action without a value is refused as a level too.
  EXPECT_FALSE(sound_toggle_binding("volume"));
  EXPECT_FALSE(sound_level_binding("muted"));
  EXPECT_FALSE(sound_level_binding("diagnostics"));

  // Wraps a single action in a section with the usual id and title, so what is looked up by
  // resource id still matches.
  const auto lone = sound_section_with_action(*sound_section().find_action("mono"));
  EXPECT_EQ(lone.id, "settings.section:sound");
  EXPECT_EQ(lone.title, "Sound");
  ASSERT_EQ(lone.actions.size(), 1U);
  EXPECT_EQ(lone.actions[0].id, "mono");
}

using media::audio::AudioCard;
using media::audio::AudioGraph;
using media::audio::AudioNode;
using media::audio::AudioProfile;
using media::audio::AudioStream;

// The auto parameter lets this take both actions and child nodes, as all it needs is a range of
// items with an id.
std::vector<std::string> ids_of(const auto& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) {
    ids.push_back(item.id);
  }
  return ids;
}

// at() throws when there is no parameter, which fails the test cleanly instead of reading out of
// bounds.
std::vector<std::string> options_of(const kavo_actions::ActionSpec& spec) {
  return spec.params.at(0).options;
}

// Choice actions read the label from the choice argument, whatever the action's own id is.
std::string payload_of(const kavo_actions::ActionSpec& spec, std::string_view choice) {
  return spec.encode(ActionArgs{nlohmann::ordered_json{{"choice", choice}}}).payload;
}

// Returns a pointer into node.children, so the node has to outlive it. A missing id gives nullptr.
const kavo_actions::Resource* child(const kavo_actions::Resource& node, std::string_view id) {
  auto found = std::ranges::find(node.children, id, &kavo_actions::Resource::id);
  return found == node.children.end() ? nullptr : &*found;
}

// One number fills the name and both numeric slots after the channel-like 2, so it is the value to
// look for in node ids and payloads. The description is the label offered in choices.
AudioNode device(std::uint32_t id, std::string description) {
  return AudioNode{"node" + std::to_string(id), std::move(description), {}, 2, id, id, false};
}

// The playback flag has to agree with the list the stream is put in, since it also appears in the
// routing payload.
AudioStream stream(std::uint32_t id, bool playback) {
  return AudioStream{"App " + std::to_string(id), {}, {}, {}, id, playback, false};
}

TEST(SoundSection, TheDeviceLaptopPublishesItsDevicesCardAndStream) {
  // No device is written, so the ids and labels below come from the default simulated device and
  // change with it.
  kavo_test::XdgSandbox sandbox;
  const auto node = sound_section();
  EXPECT_EQ(ids_of(node.actions),
            (std::vector<std::string>{"muted",
                                      "volume",
                                      "balance",
                                      "mono",
                                      "input-volume",
                                      "diagnostics",
                                      "test-left",
                                      "test-right",
                                      "microphone-meter",
                                      "output-device",
                                      "input-device"}));
  // Children come grouped: outputs, inputs, cards, then streams. The number after the colon is the
  // one used in that node's payloads.
  EXPECT_EQ(ids_of(node.children),
            (std::vector<std::string>{"settings.audio-output:48",
                                      "settings.audio-output:57",
                                      "settings.audio-input:50",
                                      "settings.audio-input:61",
                                      "settings.audio-device:40",
                                      "settings.audio-playback:91"}));
  const auto* output = node.find_action("output-device");
  EXPECT_EQ(output->label, "Set output device");
  EXPECT_EQ(output->contract.tags, (std::vector<std::string>{"device-local", "audio", "live-device"}));
  EXPECT_EQ(options_of(*output), (std::vector<std::string>{"Built-in Audio Analog Stereo", "Wireless Headphones"}));
  // The label is looked up in the option table and the payload carries the number, here 57.
  EXPECT_EQ(payload_of(*output, "Wireless Headphones"), R"({"SelectOutput":{"device_id":57}})");
  EXPECT_EQ(payload_of(*node.find_action("input-device"), "HD Pro Webcam C920 Analog Stereo"),
            R"({"SelectInput":{"device_id":61}})");

  const auto* headphones = child(node, "settings.audio-output:57");
  EXPECT_EQ(headphones->type, "settings.audio-output");
  EXPECT_EQ(headphones->title, "Wireless Headphones");
  // A device's own node has a direct action with its number built in, so it needs no choice and
  // does not depend on labels.
  EXPECT_EQ(headphones->actions.at(0).label, "Use as output device");
  EXPECT_EQ(headphones->actions.at(0).encode(ActionArgs{nlohmann::ordered_json::object()}).payload,
            R"({"SelectOutput":{"device_id":57}})");

  const auto* card = child(node, "settings.audio-device:40");
  EXPECT_EQ(card->title, "alsa_card.pci-0000_00_1f.3");
  const auto& profile = card->actions.at(0);
  EXPECT_EQ(profile.id, "profile");
  EXPECT_EQ(options_of(profile), (std::vector<std::string>{"Off", "Analog Stereo Duplex"}))
      << "the unavailable HDMI profile is not offered";
  EXPECT_EQ(payload_of(profile, "Off"), R"({"SetDeviceProfile":{"device_id":40,"profile_index":0}})");
  // The unavailable profile is missing from the table, so its label resolves to 4294967295, the
  // largest 32-bit unsigned value. It cannot be confused with a real index such as 0, which is
  // Off.
  EXPECT_EQ(payload_of(profile, "Digital Stereo (HDMI) Output"),
            R"({"SetDeviceProfile":{"device_id":40,"profile_index":4294967295}})");

  const auto* firefox = child(node, "settings.audio-playback:91");
  EXPECT_EQ(firefox->type, "settings.audio-playback");
  EXPECT_EQ(firefox->title, "Firefox");
  EXPECT_EQ(ids_of(firefox->actions), (std::vector<std::string>{"route", "volume", "muted"}));
  EXPECT_EQ(firefox->actions[0].contract.tags, (std::vector<std::string>{"device-local", "audio", "live-stream"}));
  // Default comes before the outputs and means that the stream follows the default device.
  EXPECT_EQ(options_of(firefox->actions[0]),
            (std::vector<std::string>{"Default", "Built-in Audio Analog Stereo", "Wireless Headphones"}));
}

TEST(SoundSection, StreamAndDeviceDecoders) {
  // A hand-built graph gives full control over labels, including two outputs that share one, so
  // this test needs no device document.
  AudioGraph graph;
  graph.sinks = {device(48, "Speakers"), device(57, "Twin"), device(58, "Twin")};
  graph.sources = {device(50, "Microphone")};
  graph.playback_streams = {stream(91, true)};
  graph.recording_streams = {stream(95, false)};
  const auto node = sound_section(graph);
  // Stream actions come in the order route, volume, muted, which is why the cases below use
  // indexes 0, 1 and 2.
  const auto& route = child(node, "settings.audio-playback:91")->actions[0];
  const auto* recording = child(node, "settings.audio-recording:95");
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(recording->type, "settings.audio-recording");
  // A recording stream is offered the inputs, not the outputs, after Default.
  EXPECT_EQ(options_of(recording->actions[0]), (std::vector<std::string>{"Default", "Microphone"}));
  const struct {
    const kavo_actions::ActionSpec* spec;
    std::string args;
    std::string payload;
  } cases[] = {
      {&route, R"({"choice":"Default"})", R"({"RouteStream":{"stream_id":91,"playback":true,"device_id":null}})"},
      {&route, R"({"choice":"Speakers"})", R"({"RouteStream":{"stream_id":91,"playback":true,"device_id":48}})"},
      // Two devices of one label: the first wins.
      {&route, R"({"choice":"Twin"})", R"({"RouteStream":{"stream_id":91,"playback":true,"device_id":57}})"},
      // A label no device carries is refused later, never taken as the default route.
      {&route, R"({"choice":"Nowhere"})", R"({"RouteStream":{"stream_id":91,"playback":true,"device_id":4294967295}})"},
      {&recording->actions[0],
       R"({"choice":"Microphone"})",
       R"({"RouteStream":{"stream_id":95,"playback":false,"device_id":50}})"},
      {&recording->actions[1], R"({"value":0.4})", R"({"SetStreamVolume":{"stream_id":95,"value":0.4}})"},
      {&recording->actions[2], R"({})", R"({"SetStreamMuted":{"stream_id":95,"muted":false}})"},
      {node.find_action("output-device"), R"({"choice":"speakers"})", R"({"SelectOutput":{"device_id":4294967295}})"},
  };
  // Default encodes a null device and a known label its number, while an unknown one gives
  // 4294967295, so the three outcomes stay distinct. Labels are matched with case: speakers does
  // not find Speakers.
  for (const auto& c : cases) {
    EXPECT_EQ(c.spec->encode(ActionArgs{nlohmann::ordered_json::parse(c.args)}),
              (EncodedAction{std::string(audio_kind), c.payload}))
        << c.spec->id << " " << c.args;
  }
}

TEST(SoundSection, LiveListsAreBounded) {
  AudioGraph many;
  // Output i has number 1000 + i, so a position in the list can be read straight off the number.
  for (std::uint32_t i = 0; i < 300; ++i) {
    many.sinks.push_back(device(1000 + i, "Output " + std::to_string(i)));
  }
  many.playback_streams.push_back(stream(5000, true));
  many.recording_streams.push_back(stream(6000, false));
  const auto node = sound_section(many);
  auto count = [](const kavo_actions::Resource& section, std::string_view type) {
    return std::ranges::count(section.children, type, &kavo_actions::Resource::type);
  };
  // Nodes are cut at 256, so outputs 1000 to 1255 have one and the remaining 44 do not.
  EXPECT_EQ(count(node, "settings.audio-output"), 256);
  const auto* output = node.find_action("output-device");
  EXPECT_EQ(options_of(*output).size(), 128U);
  // Output 199 lies past the 128 options of the choice but within the 256 nodes. The choice
  // therefore cannot resolve its label, while its own node, checked next, still can select it.
  EXPECT_EQ(payload_of(*output, "Output 199"), R"({"SelectOutput":{"device_id":4294967295}})");
  EXPECT_EQ(child(node, "settings.audio-output:1199")->actions.at(0).encode(ActionArgs{}).payload,
            R"({"SelectOutput":{"device_id":1199}})")
      << "the device's own node still selects it";
  // Default counts towards the limit, leaving room for 127 outputs.
  EXPECT_EQ(options_of(child(node, "settings.audio-playback:5000")->actions[0]).size(), 128U);
  // With no inputs the choice would have nothing to offer, so the action is left out altogether.
  EXPECT_EQ(node.find_action("input-device"), nullptr);
  EXPECT_EQ(options_of(child(node, "settings.audio-recording:6000")->actions[0]), (std::vector<std::string>{"Default"}))
      << "without input devices a recording stream can only follow the default";

  // The two kinds of stream share one limit of 256 with playback first: 200 playback streams leave
  // room for 56 recording ones, numbers 8000 to 8055.
  AudioGraph streams;
  for (std::uint32_t i = 0; i < 200; ++i) {
    streams.playback_streams.push_back(stream(7000 + i, true));
  }
  for (std::uint32_t i = 0; i < 100; ++i) {
    streams.recording_streams.push_back(stream(8000 + i, false));
  }
  const auto stream_section = sound_section(streams);
  EXPECT_EQ(count(stream_section, "settings.audio-playback"), 200);
  EXPECT_EQ(count(stream_section, "settings.audio-recording"), 56);
  EXPECT_EQ(stream_section.children.back().id, "settings.audio-recording:8055");

  // The first card has no available profile and gets no node. The second keeps its available
  // profiles, B and D.
  AudioGraph cards;
  cards.cards = {
      AudioCard{"dead", {{"a", "A", 0, false}, {"b", "B", 1, false}}, 0, 40},
      AudioCard{
          "five",
          {{"a", "A", 0, false}, {"b", "B", 1, true}, {"c", "C", 2, false}, {"d", "D", 5, true}, {"e", "E", 6, false}},
          1,
          41},
  };
  const auto card_section = sound_section(cards);
  EXPECT_EQ(ids_of(card_section.children), (std::vector<std::string>{"settings.audio-device:41"}));
  const auto& profile = card_section.children[0].actions[0];
  EXPECT_EQ(options_of(profile), (std::vector<std::string>{"B", "D"}));
  // D is second in the options but its payload says 5, so the profile's own index is used and not
  // its position.
  EXPECT_EQ(payload_of(profile, "D"), R"({"SetDeviceProfile":{"device_id":41,"profile_index":5}})");
}

TEST(SoundSection, ChoiceBindingsRefuseTablesOutOfBounds) {
  // Values start at 1 while labels start at 0, so Device 1 maps to 2 and a lookup that returned
  // the position would be noticed.
  auto table = [](std::size_t size) {
    AudioOptionTable entries;
    for (std::size_t i = 0; i < size; ++i) {
      entries.emplace_back("Device " + std::to_string(i), static_cast<std::uint32_t>(i + 1));
    }
    return entries;
  };
  // A device choice accepts 1 to 128 entries, so the sizes just outside, 0 and 129, are refused. A
  // valid table is still refused for an id that is not a device choice.
  EXPECT_FALSE(sound_device_choice_binding("output-device", table(0)));
  EXPECT_FALSE(sound_device_choice_binding("output-device", table(129)));
  EXPECT_FALSE(sound_device_choice_binding("volume", table(2)));
  auto input = sound_device_choice_binding("input-device", table(128));
  ASSERT_TRUE(input);
  EXPECT_EQ(input->resource_id, "settings.section:sound");
  EXPECT_EQ(input->spec.encode(input->invocation("Device 1")->args).payload, R"({"SelectInput":{"device_id":2}})");

  // Routing adds Default by itself, so 128 entries would make 129 options and are refused, while
  // 127 fill the limit exactly.
  EXPECT_FALSE(audio_stream_route_binding(91, true, "Player", table(128)));
  auto route = audio_stream_route_binding(91, true, "Player", table(127));
  ASSERT_TRUE(route);
  EXPECT_EQ(route->resource_id, "settings.audio-playback:91");
  EXPECT_EQ(options_of(route->spec).size(), 128U);
  EXPECT_TRUE(audio_stream_route_binding(95, false, "Recorder", table(0))) << "\"Default\" is always offered";

  // Profiles get no added entry, so an empty table would leave nothing to choose and the bounds
  // are again 1 to 128.
  EXPECT_FALSE(audio_device_profile_binding(40, table(0)));
  EXPECT_FALSE(audio_device_profile_binding(40, table(129)));
  auto profile = audio_device_profile_binding(40, {{"Off", 0}, {"Duplex", 1}});
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->resource_id, "settings.audio-device:40");
  EXPECT_EQ(profile->spec.encode(profile->invocation("Duplex")->args).payload,
            R"({"SetDeviceProfile":{"device_id":40,"profile_index":1}})");

  // The false flag places the stream under settings.audio-recording; the payload itself holds the
  // stream number and the value but no direction.
  auto volume = audio_stream_volume_binding(95, false, "Recorder");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->resource_id, "settings.audio-recording:95");
  EXPECT_EQ(volume->spec.encode(volume->invocation(0.25)->args).payload,
            R"({"SetStreamVolume":{"stream_id":95,"value":0.25}})");
  // A mute binding takes the wanted state as its argument, so true here means muted, not a flip of
  // the present state.
  auto mute = audio_stream_mute_binding(91, true, "Player");
  ASSERT_TRUE(mute);
  EXPECT_EQ(mute->spec.encode(mute->invocation(true)->args).payload,
            R"({"SetStreamMuted":{"stream_id":91,"muted":true}})");
}

} // namespace
