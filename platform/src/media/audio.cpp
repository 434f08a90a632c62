// The audio graph over the device's "audio" section:
//   {"sinks": [{"id": 48, "name": "alsa_output.pci-0000_00_1f.3.analog-stereo",
//               "description": "Built-in Audio Analog Stereo", "channels": 2, "route_target": 48,
//               "is_default": true, "codec": "…", "volume": 0.65, "muted": false}, …],
//    "sources": [… like sinks …],
//    "playback_streams": [{"id": 91, "name": "Firefox", "detail": "…", "target": 48, "volume": 0.8,
//                          "muted": false}, …],
//    "recording_streams": [… like playback streams …],
//    "cards": [{"id": 40, "name": "alsa_card.pci-0000_00_1f.3", "active_profile": 1,
//               "profiles": [{"index": 1, "name": "output:analog-stereo", "label": "Analog Stereo Output",
//                             "available": true}, …]}, …]}
//    "capabilities": {"balance": true, "mono": true, "channel_test": true, "microphone_meter": true}}
//    "tests": {"channel_test_answers": 3, "meter_answers": 5}   (optional; see the runtime below)
// Nodes and streams need their "id", profiles their "index"; "route_target"
// defaults to the node's id. A node's "volume" and "muted" belong to
// os_actions::audio and the tools.

#include <media/audio.hpp>

#include <logging/log.hpp>
#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace media::audio {
namespace {

constexpr std::string_view service = "audio";

// Only the id is required; an entry without one yields no node. A missing description falls back
// to the name, and a missing channel count to two.
std::optional<AudioNode> node_of(const sim::Json& entry) {
  auto id = sim::integer_member<std::uint32_t>(entry, "id");
  if (!id) {
    return std::nullopt;
  }
  AudioNode node;
  node.id = *id;
  node.name = sim::text_member(entry, "name").value_or("");
  node.description = sim::text_member(entry, "description").value_or(node.name);
  node.codec = sim::text_member(entry, "codec");
  node.channels = sim::integer_member<std::uint32_t>(entry, "channels").value_or(2);
  node.route_target = sim::integer_member<std::uint32_t>(entry, "route_target").value_or(*id);
  node.is_default = sim::flag_member(entry, "is_default").value_or(false);
  return node;
}

std::optional<AudioStream> stream_of(const sim::Json& entry, bool playback) {
  auto id = sim::integer_member<std::uint32_t>(entry, "id");
  if (!id) {
    return std::nullopt;
  }
  AudioStream stream;
  stream.id = *id;
  stream.playback = playback;
  stream.name = sim::text_member(entry, "name").value_or("");
  stream.detail = sim::text_member(entry, "detail");
  stream.target = sim::integer_member<std::uint32_t>(entry, "target");
  // A volume of 1.4 is read as 1.0 and one of -0.2 as 0.0. Without a number the stream keeps the
  // volume it was built with.
  if (auto volume = sim::number_member(entry, "volume")) {
    stream.volume = static_cast<float>(std::clamp(*volume, 0.0, 1.0));
  }
  stream.muted = sim::flag_member(entry, "muted").value_or(false);
  return stream;
}

std::optional<AudioProfile> profile_of(const sim::Json& entry) {
  auto index = sim::integer_member<std::uint32_t>(entry, "index");
  if (!index) {
    return std::nullopt;
  }
  AudioProfile profile;
  profile.index = *index;
  profile.name = sim::text_member(entry, "name").value_or("");
  profile.label = sim::text_member(entry, "label").value_or(profile.name);
  // A profile counts as available unless it says otherwise, the same default that
  // set_device_profile applies before it switches.
  profile.available = sim::flag_member(entry, "available").value_or(true);
  return profile;
}

std::optional<AudioCard> card_of(const sim::Json& entry) {
  auto id = sim::integer_member<std::uint32_t>(entry, "id");
  if (!id) {
    return std::nullopt;
  }
  auto profiles = sim::list_member(entry, "profiles", service, "profile list", profile_of);
  // A profile list that cannot be read costs the whole card: the error is dropped here and the
  // card yields nothing.
  if (!profiles) {
    return std::nullopt;
  }
  // The values are matched by position, so their order must follow the members of AudioCard, where
  // the id comes last.
  return AudioCard{
      sim::text_member(entry, "name").value_or(""),
      std::move(*profiles),
      sim::integer_member<std::uint32_t>(entry, "active_profile"),
      *id,
  };
}

// These two wrappers fix the direction, because the list reader calls its converter with the entry
// alone.
std::optional<AudioStream> playback_stream_of(const sim::Json& entry) {
  return stream_of(entry, true);
}

std::optional<AudioStream> recording_stream_of(const sim::Json& entry) {
  return stream_of(entry, false);
}

// Builds the graph all or nothing. The five lists are read first, and then the first error in the
// order sinks, sources, playback, recording, cards is returned, so one bad list leaves the caller
// without a graph.
std::expected<AudioGraph, std::string> graph_of(const sim::Json& section) {
  auto sinks = sim::list_member(section, "sinks", service, "sink list", node_of);
  auto sources = sim::list_member(section, "sources", service, "source list", node_of);
  auto playback = sim::list_member(section, "playback_streams", service, "stream list", playback_stream_of);
  auto recording = sim::list_member(section, "recording_streams", service, "stream list", recording_stream_of);
  auto cards = sim::list_member(section, "cards", service, "card list", card_of);
  for (const std::string* error : {sinks ? nullptr : &sinks.error(),
                                   sources ? nullptr : &sources.error(),
                                   playback ? nullptr : &playback.error(),
                                   recording ? nullptr : &recording.error(),
                                   cards ? nullptr : &cards.error()}) {
    if (error != nullptr) {
      return std::unexpected(*error);
    }
  }
  return AudioGraph{
      std::move(*sinks), std::move(*sources), std::move(*playback), std::move(*recording), std::move(*cards)};
}

// The result points into the given vector and is invalid once that vector is changed or destroyed;
// null means that no node has the id.
const AudioNode* node_by_id(const std::vector<AudioNode>& nodes, std::uint32_t id) {
  auto found = std::ranges::find(nodes, id, &AudioNode::id);
  return found != nodes.end() ? &*found : nullptr;
}

// With several nodes marked as default the first one wins; with none marked the result is null.
const AudioNode* default_node(const std::vector<AudioNode>& nodes) {
  auto found = std::ranges::find(nodes, true, &AudioNode::is_default);
  return found != nodes.end() ? &*found : nullptr;
}

// Sinks 48 and 52 give "sinks:48,52,;". The label and the closing semicolon keep lists apart, so
// an id that moves from one list to another changes the signature. The order of the items counts
// as well.
void append_ids(std::string& signature, std::string_view label, const auto& items) {
  signature += label;
  signature += ':';
  for (const auto& item : items) {
    signature += std::to_string(item.id);
    signature += ',';
  }
  signature += ';';
}

// A capability that is missing or is not a flag counts as absent.
bool capability(const sim::Json& capabilities, std::string_view key) {
  return sim::flag_member(capabilities, key).value_or(false);
}

// Marks the nodes with the id as the default of their list; an error when
// the list has no such node.
ControlResult mark_default(std::string_view list, std::string_view operation, std::uint32_t id, std::string_view what) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    auto nodes = section.find(list);
    const auto has_id = [&](const sim::Json& node) {
      return node.is_object() && sim::integer_member<std::uint32_t>(node, "id") == id;
    };
    // The id is checked before anything is written, so an unknown id leaves the present default in
    // place.
    if (nodes == section.end() || !nodes->is_array() || std::ranges::none_of(*nodes, has_id)) {
      return std::unexpected("no audio " + std::string(what) + " device has the id " + std::to_string(id));
    }
    for (auto& node : *nodes) {
      if (node.is_object()) {
        // Every object in the list gets the flag, not just the chosen one, which clears the old
        // default in the same pass. Choosing 52 while 48 is the default sets 48 to false and 52 to
        // true.
        node["is_default"] = has_id(node);
      }
    }
    return {};
  });
}

// An entry without the member compares unequal to any id, so it never matches. The key can be
// changed because profiles are identified by "index" and not by "id".
bool has_id(const sim::Json& entry, std::uint32_t id, std::string_view key = "id") {
  return entry.is_object() && sim::integer_member<std::uint32_t>(entry, key) == id;
}

// The first entry of the section's list with the id under `key`; none when
// the list is missing or has no such entry.
sim::Json* entry_in(sim::Json& section, std::string_view list, std::uint32_t id, std::string_view key = "id") {
  auto entries = section.find(list);
  if (entries == section.end() || !entries->is_array()) {
    return nullptr;
  }
  for (auto& entry : *entries) {
    // The returned pointer leads into the section itself, so callers edit the entry in place. It
    // must not be kept beyond the update or used after the list has grown or shrunk.
    if (has_id(entry, id, key)) {
      return &entry;
    }
  }
  return nullptr;
}

// The stream with the id and whether it plays back.
std::pair<sim::Json*, bool> stream_in(sim::Json& section, std::uint32_t id) {
  // Playback streams are searched first, so an id present in both lists means the playback stream.
  if (auto* stream = entry_in(section, "playback_streams", id)) {
    return {stream, true};
  }
  // The flag is also false when nothing was found, so callers have to test the pointer before they
  // rely on the direction.
  return {entry_in(section, "recording_streams", id), false};
}

std::string no_stream(std::uint32_t id) {
  return "no audio stream has the id " + std::to_string(id);
}

// Changes the stream with the id; an error when there is none.
ControlResult
change_stream(std::string_view operation,
              std::uint32_t id,
              const std::function<sim::Result(sim::Json& stream, bool playback, sim::Json& section)>& change) {
  // The search and the change run inside one update call, so the callback works on the entry that
  // was just found. It also receives the whole section, because routing has to look through the
  // device lists.
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    auto [stream, playback] = stream_in(section, id);
    if (stream == nullptr) {
      return std::unexpected(no_stream(id));
    }
    return change(*stream, playback, section);
  });
}

// Sets a member of the stream or device node with the id.
ControlResult change_node(std::string_view operation, std::uint32_t id, std::string_view key, const sim::Json& value) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    // The first match ends the search, with streams ahead of devices. An id shared by a stream and
    // a sink would therefore change only the stream. The value is stored as given, so limits such
    // as the volume range have to be applied by the caller.
    for (auto list : {"playback_streams", "recording_streams", "sinks", "sources"}) {
      if (auto* node = entry_in(section, list, id)) {
        (*node)[std::string(key)] = value;
        return {};
      }
    }
    return std::unexpected("no audio node has the id " + std::to_string(id));
  });
}

// The tests of the stand-in play and record nothing. Their length is the
// steady clock's, or, for tests that must not wait, a number of answers to
// the running question scripted in the section:
//   "tests": {"channel_test_answers": 3, "meter_answers": 5}
// and a source's "meter_levels": [0.4, 0.41, 0.45] are the levels its meter
// reads in turn (the last one stays).
constexpr auto tone_length = std::chrono::milliseconds(1500);

// Running until the script's answers are used up, or the length has passed.
class Length {
public:
  // The end is fixed at construction, so the time runs from the start of the test and not from the
  // first question. It has no effect when a number of answers is given.
  Length(std::optional<std::int64_t> answers, std::chrono::steady_clock::duration length)
      : answers(answers), ends(std::chrono::steady_clock::now() + length) {}

  // Asking is not free of effect: each call uses up one scripted answer. With 3 answers the first
  // three calls return true and the fourth false; zero or a negative number ends the test at the
  // first question. Without a script the clock decides, however often it is asked.
  bool is_running() {
    if (answers) {
      if (*answers <= 0) {
        return false;
      }
      --*answers;
      return true;
    }
    return std::chrono::steady_clock::now() < ends;
  }

private:
  std::optional<std::int64_t> answers;
  std::chrono::steady_clock::time_point ends;
};

// No result means that the test runs by the clock. That is the case when "tests" is missing or not
// an object, or when it lacks an integer under the key.
std::optional<std::int64_t> scripted_answers(const sim::Json& section, std::string_view key) {
  auto tests = section.find("tests");
  if (tests == section.end() || !tests->is_object()) {
    return std::nullopt;
  }
  return sim::integer_member<std::int64_t>(*tests, key);
}

// Tests address devices by name, unlike the controls, which use ids. The match is exact, and the
// first of several equal names is taken.
const sim::Json* node_named(const sim::Json& section, std::string_view list, std::string_view name) {
  auto nodes = section.find(list);
  if (nodes == section.end() || !nodes->is_array()) {
    return nullptr;
  }
  for (const auto& node : *nodes) {
    if (node.is_object() && sim::text_member(node, "name") == name) {
      return &node;
    }
  }
  return nullptr;
}

// The handle owns its own Length, so two tests started from the same script count their answers
// separately.
class SimChannelTest final : public ChannelTestHandle {
public:
  explicit SimChannelTest(Length length) : length(length) {}
  bool is_running() override { return length.is_running(); }

private:
  Length length;
};

class SimMeter final : public MeterHandle {
public:
  SimMeter(Length length, std::vector<float> levels) : length(length), levels(std::move(levels)) {}
  bool is_running() override { return length.is_running(); }
  float level() override {
    // Besides giving silence for a source without levels, this check protects the index below,
    // where size() - 1 would wrap around on an empty list.
    if (levels.empty()) {
      return 0.0F;
    }
    // With the levels 0.4, 0.41 and 0.45 the index goes 0, 1, 2 and then stays at 2, so further
    // calls repeat 0.45. The counter itself stops at 3 and cannot overflow.
    const float current = levels[std::min(next, levels.size() - 1)];
    next = std::min(next + 1, levels.size());
    return current;
  }

private:
  Length length;
  std::vector<float> levels;
  std::size_t next = 0;
};

// Entries that are not numbers are skipped and the rest are limited to 0 to 1. A missing list
// gives an empty result, which the meter reads as a constant 0.
std::vector<float> meter_levels(const sim::Json& source) {
  std::vector<float> levels;
  auto found = source.find("meter_levels");
  if (found == source.end() || !found->is_array()) {
    return levels;
  }
  for (const auto& level : *found) {
    if (level.is_number()) {
      levels.push_back(static_cast<float>(std::clamp(level.get<double>(), 0.0, 1.0)));
    }
  }
  return levels;
}

} // namespace

// An unnamed stream with the id 91 is shown as "Audio stream 91".
std::string AudioStream::label() const {
  return name.empty() ? "Audio stream " + std::to_string(id) : name;
}

// Only ids enter the signature. It changes when a device, stream or card appears, disappears or
// changes place in its list, but not when a volume, name, default or route changes. Code that must
// notice those has to compare the graph itself.
std::string AudioGraph::topology_signature() const {
  std::string signature;
  append_ids(signature, "sinks", sinks);
  append_ids(signature, "sources", sources);
  append_ids(signature, "playback", playback_streams);
  append_ids(signature, "recording", recording_streams);
  append_ids(signature, "cards", cards);
  return signature;
}

const AudioNode* AudioGraph::default_sink() const {
  return default_node(sinks);
}
const AudioNode* AudioGraph::default_source() const {
  return default_node(sources);
}
const AudioNode* AudioGraph::sink_by_id(std::uint32_t id) const {
  return node_by_id(sinks, id);
}
const AudioNode* AudioGraph::source_by_id(std::uint32_t id) const {
  return node_by_id(sources, id);
}

AudioGraph enumerate() {
  auto section = sim::device().read(service, "enumerate");
  // A failed read and a malformed section end up as the same kind of error, so both are handled by
  // the single branch below.
  auto graph = section ? graph_of(*section) : std::unexpected(section.error());
  if (!graph) {
    // Callers show an empty graph; the reason only goes to the log.
    logging::warn_target("kavo::media",
                         "media::audio",
                         "could not enumerate the audio graph",
                         {{"op", "enumerate"}, {"error", graph.error()}});
    return {};
  }
  return std::move(*graph);
}

AudioGraph RealEnumerator::enumerate() const {
  // The qualified name is needed: inside the class a plain enumerate() would find this member and
  // call itself without end.
  return media::audio::enumerate();
}

AudioCapabilities RealAudioRuntime::capabilities() const {
  auto section = sim::device().read(service, "capabilities");
  if (!section) {
    logging::warn_target("kavo::media",
                         "media::audio",
                         "could not read the audio capabilities",
                         {{"op", "capabilities"}, {"error", section.error()}});
    return {};
  }
  // A section without a "capabilities" object is not logged; it is answered like a failed read,
  // with a default-built set.
  auto found = section->find("capabilities");
  if (found == section->end() || !found->is_object()) {
    return {};
  }
  // The flags are matched by position, so a new capability must be added here in the order of the
  // struct's members.
  return AudioCapabilities{capability(*found, "balance"),
                           capability(*found, "mono"),
                           capability(*found, "channel_test"),
                           capability(*found, "microphone_meter")};
}

// The node is a sink's name. The second argument has no influence on the test. An unknown name is
// an error, and otherwise the handle runs for its scripted answers or for tone_length.
Started<ChannelTestHandle> RealAudioRuntime::start_channel_test(std::string_view node, bool) const {
  auto section = sim::device().read(service, "start_channel_test");
  if (!section) {
    return std::unexpected(section.error());
  }
  if (node_named(*section, "sinks", node) == nullptr) {
    return std::unexpected("no audio output device is named " + std::string(node));
  }
  return std::make_unique<SimChannelTest>(Length(scripted_answers(*section, "channel_test_answers"), tone_length));
}

// The duration applies only when the section scripts no "meter_answers". The levels are gathered
// once at the start, so later changes to the section do not reach a running meter.
Started<MeterHandle> RealAudioRuntime::start_microphone_meter(std::string_view node,
                                                              std::chrono::milliseconds duration) const {
  auto section = sim::device().read(service, "start_microphone_meter");
  if (!section) {
    return std::unexpected(section.error());
  }
  const sim::Json* source = node_named(*section, "sources", node);
  if (source == nullptr) {
    return std::unexpected("no audio input device is named " + std::string(node));
  }
  return std::make_unique<SimMeter>(Length(scripted_answers(*section, "meter_answers"), duration),
                                    meter_levels(*source));
}

ControlResult RealGraphControl::set_default_sink(std::uint32_t id) const {
  return mark_default("sinks", "set_default_sink", id, "output");
}

ControlResult RealGraphControl::set_default_source(std::uint32_t id) const {
  return mark_default("sources", "set_default_source", id, "input");
}

} // namespace media::audio

namespace media::audio {

ControlResult RealGraphControl::route_stream(std::uint32_t stream, std::uint32_t route_target) const {
  return change_stream("route_stream", stream, [&](sim::Json& entry, bool playback, sim::Json& section) -> sim::Result {
    const sim::Json* node = nullptr;
    // The stream's direction picks the list, so a playback stream can only be routed to a sink and
    // a recording stream only to a source.
    auto nodes = section.find(playback ? "sinks" : "sources");
    if (nodes != section.end() && nodes->is_array()) {
      // A node without a route target of its own is routed by its id.
      auto routed_here = [&](const sim::Json& candidate) {
        // A candidate without an id never matches, which is why the id of the node found can be
        // read below without another check.
        auto id = candidate.is_object() ? sim::integer_member<std::uint32_t>(candidate, "id") : std::nullopt;
        return id && sim::integer_member<std::uint32_t>(candidate, "route_target").value_or(*id) == route_target;
      };
      auto found = std::ranges::find_if(*nodes, routed_here);
      node = found != nodes->end() ? &*found : nullptr;
    }
    if (node == nullptr) {
      return std::unexpected("no audio " + std::string(playback ? "output" : "input") +
                             " device has the route target " + std::to_string(route_target));
    }
    // The stream stores the device's id, not the route target it was asked for. With a sink of id
    // 48 and route target 60, a request for 60 writes 48.
    entry["target"] = *sim::integer_member<std::uint32_t>(*node, "id");
    return {};
  });
}

ControlResult RealGraphControl::unroute_stream(std::uint32_t stream) const {
  return change_stream("unroute_stream", stream, [](sim::Json& entry, bool, sim::Json&) -> sim::Result {
    // With the member gone, stream_of reads the stream as having no target. This differs from
    // routing it to the default device, whose id would be written out.
    entry.erase("target");
    return {};
  });
}

ControlResult RealGraphControl::set_node_volume(std::uint32_t node, float volume) const {
  // This has to precede the clamp, which would let a NaN through unchanged. Infinite values are
  // refused here too and not cut to the range, while a finite 1.3 is stored as 1.0.
  if (!std::isfinite(volume)) {
    return std::unexpected(std::string("the volume is not a number"));
  }
  return change_node("set_node_volume", node, "volume", std::clamp(volume, 0.0F, 1.0F));
}

// As with the volume, the id may belong to a stream or to a device, because change_node searches
// both.
ControlResult RealGraphControl::set_node_mute(std::uint32_t node, bool muted) const {
  return change_node("set_node_mute", node, "muted", muted);
}

ControlResult RealGraphControl::set_device_profile(std::uint32_t card, std::uint32_t index) const {
  return sim::device().update(service, "set_device_profile", [&](sim::Json& section) -> sim::Result {
    auto* entry = entry_in(section, "cards", card);
    if (entry == nullptr) {
      return std::unexpected("no audio card has the id " + std::to_string(card));
    }
    // The index is compared with each profile's own "index" member and is not a position in the
    // list. If a card lists profiles 1 and 4, asking for 4 finds the second entry.
    auto* profile = entry_in(*entry, "profiles", index, "index");
    // A missing profile and an unavailable one give the same error, and the active profile is left
    // as it was in both cases.
    if (profile == nullptr || !sim::flag_member(*profile, "available").value_or(true)) {
      return std::unexpected("the audio card " + std::to_string(card) + " has no available profile " +
                             std::to_string(index));
    }
    (*entry)["active_profile"] = index;
    return {};
  });
}

} // namespace media::audio
