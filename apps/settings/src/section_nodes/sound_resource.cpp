/*
 * Builds the Sound node from a snapshot of the audio graph, and single-action nodes for binding
 * the pane's controls. The section carries the general switches and levels, the diagnostics and
 * the device choices; devices, cards and streams become children with their own actions. The same
 * action builders serve both uses, so a control and the tree share ids, parameters and decoders. A
 * choice publishes labels and gives its decoder a table that pairs them with numeric ids. The
 * limits on nodes and options cut the lists of the tree, whereas a binding is refused when its
 * table is too long.
 */
#include "section_nodes/sound_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "section_nodes/audio_decoders.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"
#include "section_nodes/section_nodes.hpp"

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using media::audio::AudioGraph;
using media::audio::AudioNode;
using media::audio::AudioStream;
using namespace audio_operation;

constexpr std::string_view sound_level_description = "A value from 0 to 1";
// Copying an initializer_list does not copy its elements. These live at namespace scope, so the
// tags stay valid for as long as the program runs.
const std::initializer_list<std::string_view> sound_hardware_tags = {"device-local", "audio", "hardware"};
const std::initializer_list<std::string_view> sound_session_tags = {"device-local", "audio", "session"};
const std::initializer_list<std::string_view> live_device_tags = {"device-local", "audio", "live-device"};
const std::initializer_list<std::string_view> live_stream_tags = {"device-local", "audio", "live-stream"};
// The extra one is the default route that choice_param puts first, which leaves 127 places for
// devices if the limit is 128.
static_assert(max_route_devices + 1 == max_live_options, "a route offers as many options as a choice may");

// The tags and decoder are auto because each operation has a decoder type of its own; the
// parameter is the same boolean for all.
ActionSpec sound_switch_action(std::string_view id, std::string_view label, auto tags, auto decoder) {
  return device_local_action(id,
                             label,
                             device_switch_input_description,
                             audio_operation::kind,
                             tags,
                             boolean_param(enabled_description),
                             decoder);
}

ActionSpec sound_level_action(std::string_view id, std::string_view label, auto tags, auto decoder) {
  return device_local_action(id, label, sound_level_description, audio_operation::kind, tags, number_param(), decoder);
}

// This and the four builders below take no arguments, so that their addresses fit NamedSoundAction
// and the list in sound_section.
ActionSpec muted_action() {
  return sound_switch_action("muted", "Set output mute", sound_hardware_tags, AudioSwitchDecoder<SetOutputMuted>{});
}
ActionSpec volume_action() {
  return sound_level_action("volume", "Set output volume", sound_hardware_tags, AudioLevelDecoder<SetOutputVolume>{});
}
ActionSpec balance_action() {
  return sound_level_action("balance", "Set output balance", sound_session_tags, AudioLevelDecoder<SetBalance>{});
}
ActionSpec mono_action() {
  return sound_switch_action("mono", "Set mono output", sound_session_tags, AudioSwitchDecoder<SetMono>{});
}
ActionSpec input_volume_action() {
  return sound_level_action(
      "input-volume", "Set input volume", sound_hardware_tags, AudioLevelDecoder<SetInputVolume>{});
}

// Publishes the labels only; the ids stay in the table that the decoder holds.
kavo_actions::ActionParam choice_param(const AudioOptionTable& table, bool with_default = false) {
  std::vector<std::string> options;
  options.reserve(table.size() + 1);
  if (with_default) {
    // Has no entry in the table, as it stands for no particular device.
    options.emplace_back(default_route_label);
  }
  for (const auto& [label, id] : table) {
    options.push_back(label);
  }
  return param_with_options(text_param(param_choice, device_choice_param_description), std::move(options));
}

// Pairs each description with the node id, in graph order, and stops at the limit.
AudioOptionTable device_table(const std::vector<AudioNode>& nodes, std::size_t limit) {
  AudioOptionTable table;
  for (const auto& node : first_entries(nodes, limit)) {
    table.emplace_back(node.description, node.id);
  }
  return table;
}

ActionSpec device_choice_action(std::string_view id, AudioOptionTable table) {
  // Any id other than "output-device" is treated as the input, so callers must pass one of the
  // two.
  const bool output = id == "output-device";
  // The options must be read before the table is moved into the decoder further down; otherwise
  // the choice would lose its labels.
  auto param = choice_param(table);
  return device_local_action(
      id,
      output ? "Set output device" : "Set input device",
      device_choice_input_description,
      audio_operation::kind,
      live_device_tags,
      std::move(param),
      AudioDeviceChoiceDecoder{std::make_shared<const AudioOptionTable>(std::move(table)), output});
}

// Works like the device choice, but the numbers in the table are profile indexes and the decoder
// also needs the card they belong to.
ActionSpec profile_action(std::uint32_t card_id, AudioOptionTable table) {
  auto param = choice_param(table);
  return device_local_action("profile",
                             "Set audio device profile",
                             device_choice_input_description,
                             audio_operation::kind,
                             live_device_tags,
                             std::move(param),
                             AudioProfileDecoder{std::make_shared<const AudioOptionTable>(std::move(table)), card_id});
}

// Asks for the default option as well, so a route has something to choose even with an empty
// table.
ActionSpec route_action(std::uint32_t stream_id, bool playback, AudioOptionTable table) {
  auto param = choice_param(table, true);
  return device_local_action(
      "route",
      "Set audio stream route",
      device_choice_input_description,
      audio_operation::kind,
      live_stream_tags,
      std::move(param),
      AudioRouteDecoder{std::make_shared<const AudioOptionTable>(std::move(table)), stream_id, playback});
}

// Uses the id "volume" like the output volume. The two do not clash because this one sits on the
// stream's node.
ActionSpec stream_volume_action(std::uint32_t stream_id) {
  return sound_level_action("volume", "Set audio stream volume", live_stream_tags, AudioStreamVolumeDecoder{stream_id});
}

ActionSpec stream_mute_action(std::uint32_t stream_id) {
  return sound_switch_action("muted", "Set audio stream mute", live_stream_tags, AudioStreamMuteDecoder{stream_id});
}

// The available profiles among the card's first ones, in profile order.
AudioOptionTable profile_table(const media::audio::AudioCard& card) {
  AudioOptionTable table;
  // The limit comes before the availability test: with a limit of 128, an available profile in
  // place 130 is left out even if earlier ones are unavailable.
  for (const auto& profile : first_entries(card.profiles, max_live_options)) {
    if (profile.available) {
      // Stores the profile's own index, not its position in the table, as skipped profiles make
      // the two differ.
      table.emplace_back(profile.label, profile.index);
    }
  }
  return table;
}

// The kind becomes part of id and type: "output" with node 42 gives "settings.audio-output:42".
Resource device_node(std::string_view kind, const AudioNode& node, bool output) {
  Resource child = new_resource_owned("settings.audio-" + std::string(kind) + ":" + std::to_string(node.id),
                                      "settings.audio-" + std::string(kind),
                                      node.description);
  // Only the first branch names AudioOperation; the second converts to it, which gives both
  // branches one type.
  const AudioOperation operation = output ? AudioOperation{SelectOutput{node.id}} : SelectInput{node.id};
  // The node stays, without its action, when no spec can be made.
  if (auto spec = audio_operation_spec(
          "select", output ? "Use as output device" : "Use as input device", operation, live_device_tags)) {
    child = Resource::with_action(std::move(child), std::move(*spec));
  }
  return child;
}

// Takes the finished action, so the section and the profile binding can give different titles to a
// node with the same id.
Resource card_node(std::uint32_t card_id, std::string title, ActionSpec profile) {
  return Resource::with_action(
      new_resource_owned("settings.audio-device:" + std::to_string(card_id), "settings.audio-device", std::move(title)),
      std::move(profile));
}

Resource stream_node(const AudioStream& stream, const AudioGraph& graph) {
  // A playback stream can go to sinks and a recording stream can read from sources, so the
  // direction picks the list of devices.
  const auto& devices = stream.playback ? graph.sinks : graph.sources;
  Resource node =
      audio_stream_resource(stream.id,
                            stream.playback,
                            stream.label(),
                            route_action(stream.id, stream.playback, device_table(devices, max_route_devices)));
  node = Resource::with_action(std::move(node), stream_volume_action(stream.id));
  return Resource::with_action(std::move(node), stream_mute_action(stream.id));
}

// Pairs an id with its builder, so a lookup by id builds just the action asked for.
struct NamedSoundAction {
  std::string_view id;
  ActionSpec (*build)();
};

// Toggles and levels are kept apart because their bindings carry different value types, bool and
// double. Asking for "volume" as a toggle finds nothing.
constexpr std::array<NamedSoundAction, 2> sound_toggles = {{{"muted", muted_action}, {"mono", mono_action}}};
constexpr std::array<NamedSoundAction, 3> sound_levels = {
    {{"volume", volume_action}, {"input-volume", input_volume_action}, {"balance", balance_action}}};

// A template over the size, since the two tables differ in length. The pointer refers into the
// table, which lives as long as the program.
template <std::size_t N>
const NamedSoundAction* named_sound_action(const std::array<NamedSoundAction, N>& actions, std::string_view id) {
  for (const auto& action : actions) {
    if (action.id == id) {
      return &action;
    }
  }
  return nullptr;
}

// The common base of the full section and the one-action nodes, so both have the same resource id.
Resource sound_node() {
  const SettingsSection section = SettingsSection::sound;
  return new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
}

} // namespace

Resource sound_section(const AudioGraph& graph) {
  Resource node = sound_node();
  // These five do not depend on the graph and are published even when it is empty.
  for (auto build : {muted_action, volume_action, balance_action, mono_action, input_volume_action}) {
    node = Resource::with_action(std::move(node), build());
  }
  // The diagnostics have fixed operations and need no input. One whose spec cannot be made is
  // skipped and the rest still appear.
  const std::vector<std::string_view> diagnostic_tags = {"device-local", "audio", "diagnostic"};
  const struct {
    std::string_view id;
    std::string_view label;
    AudioOperation operation;
  } tests[] = {
      {"diagnostics", "Show or hide speaker diagnostics", ToggleDiagnostics{}},
      {"test-left", "Test left speaker", TestChannel{true}},
      {"test-right", "Test right speaker", TestChannel{false}},
      {"microphone-meter", "Start or stop microphone meter", ToggleMicrophoneMeter{}},
  };
  for (const auto& test : tests) {
    if (auto spec = audio_operation_spec(test.id, std::string(test.label), test.operation, diagnostic_tags)) {
      node = Resource::with_action(std::move(node), std::move(*spec));
    }
  }
  // Without devices the choice would have no options, so the action is left out altogether.
  if (!graph.sinks.empty()) {
    node = Resource::with_action(std::move(node),
                                 device_choice_action("output-device", device_table(graph.sinks, max_live_options)));
  }
  if (!graph.sources.empty()) {
    node = Resource::with_action(std::move(node),
                                 device_choice_action("input-device", device_table(graph.sources, max_live_options)));
  }
  // The children have a higher limit than the options of a choice: with 300 sinks, 256 get a node
  // while the choice offers 128.
  for (const auto& sink : first_entries(graph.sinks)) {
    node = Resource::with_child(std::move(node), device_node("output", sink, true));
  }
  for (const auto& source : first_entries(graph.sources)) {
    node = Resource::with_child(std::move(node), device_node("input", source, false));
  }
  for (const auto& card : first_entries(graph.cards)) {
    AudioOptionTable table = profile_table(card);
    // A card with no available profile among those looked at gets no node, as the profile choice
    // is all the node would carry.
    if (!table.empty()) {
      node = Resource::with_child(std::move(node),
                                  card_node(card.id, card.name, profile_action(card.id, std::move(table))));
    }
  }
  // One count runs over both lists, playback first: 200 playback streams leave room for 56
  // recording streams.
  std::size_t streams = 0;
  for (const auto* list : {&graph.playback_streams, &graph.recording_streams}) {
    for (const auto& stream : *list) {
      if (streams == max_live_nodes) {
        // Leaves the inner loop only. The count stays at the limit, so the recording list then
        // stops at its first stream.
        break;
      }
      node = Resource::with_child(std::move(node), stream_node(stream, graph));
      ++streams;
    }
  }
  return node;
}

// Takes a new snapshot of the audio graph on each call.
Resource sound_section() {
  return sound_section(media::audio::enumerate());
}

// Direction goes into the type and so into the id: stream 42 is "settings.audio-playback:42" or
// "settings.audio-recording:42". It adds just the one action given, which is enough for a binding;
// stream_node adds the others.
Resource audio_stream_resource(std::uint32_t stream_id, bool playback, std::string label, ActionSpec action) {
  const std::string type = playback ? "settings.audio-playback" : "settings.audio-recording";
  return Resource::with_action(new_resource_owned(type + ":" + std::to_string(stream_id), type, std::move(label)),
                               std::move(action));
}

// Lets a binding be made without reading the audio graph.
Resource sound_section_with_action(ActionSpec action) {
  return Resource::with_action(sound_node(), std::move(action));
}

// An id outside the toggle table gives nullopt before any node is built.
std::optional<kavo_actions::ActionBinding<bool>> sound_toggle_binding(std::string_view action_id) {
  const NamedSoundAction* action = named_sound_action(sound_toggles, action_id);
  if (action == nullptr) {
    return std::nullopt;
  }
  return optional_binding<bool>(sound_section_with_action(action->build()), action_id, encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<double>> sound_level_binding(std::string_view action_id) {
  const NamedSoundAction* action = named_sound_action(sound_levels, action_id);
  if (action == nullptr) {
    return std::nullopt;
  }
  return optional_binding<double>(sound_section_with_action(action->build()), action_id, encode_number_value);
}

std::optional<kavo_actions::ActionBinding<std::string>> sound_device_choice_binding(std::string_view action_id,
                                                                                    AudioOptionTable table) {
  // Refuses an overlong table where the section would cut it, and an empty one because there would
  // be nothing to choose. The id is checked first because device_choice_action takes any unknown
  // id as the input.
  if ((action_id != "output-device" && action_id != "input-device") || table.empty() ||
      table.size() > max_live_options) {
    return std::nullopt;
  }
  return optional_binding<std::string>(
      sound_section_with_action(device_choice_action(action_id, std::move(table))), action_id, encode_choice);
}

std::optional<kavo_actions::ActionBinding<std::string>> audio_device_profile_binding(std::uint32_t card_id,
                                                                                     AudioOptionTable table) {
  if (table.empty() || table.size() > max_live_options) {
    return std::nullopt;
  }
  // The title is made from the number, as the card's name is not passed in; the id still matches
  // the node in the section.
  return optional_binding<std::string>(
      card_node(card_id, "Audio device " + std::to_string(card_id), profile_action(card_id, std::move(table))),
      "profile",
      encode_choice);
}

std::optional<kavo_actions::ActionBinding<std::string>>
audio_stream_route_binding(std::uint32_t stream_id, bool playback, std::string label, AudioOptionTable table) {
  // An empty table is accepted here, unlike for devices and profiles, because the default route is
  // still offered. The lower limit keeps a place for that option.
  if (table.size() > max_route_devices) {
    return std::nullopt;
  }
  return optional_binding<std::string>(
      audio_stream_resource(stream_id, playback, std::move(label), route_action(stream_id, playback, std::move(table))),
      "route",
      encode_choice);
}

std::optional<kavo_actions::ActionBinding<double>>
audio_stream_volume_binding(std::uint32_t stream_id, bool playback, std::string label) {
  // The node holds only the stream's volume action, so "volume" cannot find the output volume.
  return optional_binding<double>(
      audio_stream_resource(stream_id, playback, std::move(label), stream_volume_action(stream_id)),
      "volume",
      encode_number_value);
}

// Follows the volume binding, with the mute switch as the node's one action and a boolean as its
// value.
std::optional<kavo_actions::ActionBinding<bool>>
audio_stream_mute_binding(std::uint32_t stream_id, bool playback, std::string label) {
  return optional_binding<bool>(
      audio_stream_resource(stream_id, playback, std::move(label), stream_mute_action(stream_id)),
      "muted",
      encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<void>> sound_action_binding(std::string_view action_id) {
  // Searches the full live section, so unlike the other bindings here it reads the audio graph on
  // each call.
  return kavo_actions::ActionBinding<void>::unit_for(sound_section(), action_id);
}

} // namespace settings
