// The audio graph over the device's "audio" section:
//   {"sinks": [{"id": 48, "name": "alsa_output.pci-0000_00_1f.3.analog-stereo",
//               "description": "Built-in Audio Analog Stereo", "channels": 2, "route_target": 48,
//               "is_default": true, "codec": "…"}, …],
//    "sources": [… like sinks …],
//    "playback_streams": [{"id": 91, "name": "Firefox", "detail": "…", "target": 48, "volume": 0.8,
//                          "muted": false}, …],
//    "recording_streams": [… like playback streams …],
//    "cards": [{"id": 40, "name": "alsa_card.pci-0000_00_1f.3", "active_profile": 1,
//               "profiles": [{"index": 1, "name": "output:analog-stereo", "label": "Analog Stereo Output",
//                             "available": true}, …]}, …]}
// Nodes and streams need their "id", profiles their "index"; "route_target"
// defaults to the node's id.

#include <media/audio.hpp>

#include <logging/log.hpp>
#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>

namespace media::audio {
namespace {

constexpr std::string_view service = "audio";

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
  profile.available = sim::flag_member(entry, "available").value_or(true);
  return profile;
}

std::optional<AudioCard> card_of(const sim::Json& entry) {
  auto id = sim::integer_member<std::uint32_t>(entry, "id");
  if (!id) {
    return std::nullopt;
  }
  auto profiles = sim::list_member(entry, "profiles", service, "profile list", profile_of);
  if (!profiles) {
    return std::nullopt;
  }
  return AudioCard{
      sim::text_member(entry, "name").value_or(""),
      std::move(*profiles),
      sim::integer_member<std::uint32_t>(entry, "active_profile"),
      *id,
  };
}

std::optional<AudioStream> playback_stream_of(const sim::Json& entry) {
  return stream_of(entry, true);
}

std::optional<AudioStream> recording_stream_of(const sim::Json& entry) {
  return stream_of(entry, false);
}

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

const AudioNode* node_by_id(const std::vector<AudioNode>& nodes, std::uint32_t id) {
  auto found = std::ranges::find(nodes, id, &AudioNode::id);
  return found != nodes.end() ? &*found : nullptr;
}

const AudioNode* default_node(const std::vector<AudioNode>& nodes) {
  auto found = std::ranges::find(nodes, true, &AudioNode::is_default);
  return found != nodes.end() ? &*found : nullptr;
}

} // namespace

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

} // namespace media::audio
