/*
 * Decides whether an audio operation can still be carried out, without changing anything.
 * check_operation takes one snapshot of the audio graph and std::visit picks the check overload
 * for the variant held. An empty CheckOutcome is a pass, while reject carries the text to show.
 * Where several things can be wrong, the first one found is reported.
 */
#include "live_checks/check_steps.hpp"

#include <media/audio.hpp>

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace audio_checks {
namespace {

using namespace audio_operation;
using live_checks::reject;
using live_checks::require_unit_interval;
using media::audio::AudioCard;
using media::audio::AudioGraph;
using media::audio::AudioProfile;
using media::audio::AudioStream;

constexpr std::string_view output_volume_range = "output volume must be between 0 and 1";
constexpr std::string_view input_volume_range = "input volume must be between 0 and 1";
constexpr std::string_view balance_range = "output balance must be between 0 and 1";
constexpr std::string_view stream_volume_range = "stream volume must be between 0 and 1";
constexpr std::string_view stream_gone = "audio stream is no longer available";
constexpr std::string_view playback_stream_gone = "playback stream is no longer available";
constexpr std::string_view recording_stream_gone = "recording stream is no longer available";
constexpr std::string_view output_gone = "audio output device is no longer available";
constexpr std::string_view input_gone = "audio input device is no longer available";
constexpr std::string_view route_gone = "audio route is no longer available";
constexpr std::string_view hardware_gone = "audio hardware is no longer available";
constexpr std::string_view profile_gone = "audio profile is no longer available";

// Mute, mono, the diagnostics and the tests name nothing that can disappear.
template <typename Variant> CheckOutcome check(const Variant&, const AudioGraph&) {
  // Overloads for a concrete variant win over this template. A new variant without its own
  // overload therefore lands here and passes unchecked.
  return {};
}

bool has_stream(const std::vector<AudioStream>& streams, std::uint32_t id) {
  return std::ranges::find(streams, id, &AudioStream::id) != streams.end();
}

// Serves the operations that give a stream id without saying whether it plays or records.
bool has_any_stream(const AudioGraph& graph, std::uint32_t id) {
  return has_stream(graph.playback_streams, id) || has_stream(graph.recording_streams, id);
}

// Both ends pass, so 0.0 and 1.0 are accepted, while 1.01, NaN and infinity are refused. The graph
// is not consulted.
CheckOutcome check(const SetOutputVolume& operation, const AudioGraph&) {
  return require_unit_interval(operation.value, output_volume_range);
}

CheckOutcome check(const SetInputVolume& operation, const AudioGraph&) {
  return require_unit_interval(operation.value, input_volume_range);
}

CheckOutcome check(const SetBalance& operation, const AudioGraph&) {
  return require_unit_interval(operation.value, balance_range);
}

// The value is tested before the stream, so a volume of 1.5 for a vanished stream is reported as
// out of range.
CheckOutcome check(const SetStreamVolume& operation, const AudioGraph& graph) {
  if (auto value = require_unit_interval(operation.value, stream_volume_range); !value) {
    return value;
  }
  return has_any_stream(graph, operation.stream_id) ? CheckOutcome() : reject(stream_gone);
}

CheckOutcome check(const SetStreamMuted& operation, const AudioGraph& graph) {
  return has_any_stream(graph, operation.stream_id) ? CheckOutcome() : reject(stream_gone);
}

// Outputs are looked up among the graph's sinks and inputs among its sources, here and in the
// routing checks.
CheckOutcome check(const SelectOutput& operation, const AudioGraph& graph) {
  return graph.sink_by_id(operation.device_id) ? CheckOutcome() : reject(output_gone);
}

CheckOutcome check(const SelectInput& operation, const AudioGraph& graph) {
  return graph.source_by_id(operation.device_id) ? CheckOutcome() : reject(input_gone);
}

// Only playback streams count: the id of a recording stream is refused as a missing playback
// stream, even while it is in the graph.
CheckOutcome check(const RoutePlayback& operation, const AudioGraph& graph) {
  if (!has_stream(graph.playback_streams, operation.stream_id)) {
    return reject(playback_stream_gone);
  }
  return graph.sink_by_id(operation.device_id) ? CheckOutcome() : reject(output_gone);
}

CheckOutcome check(const RouteRecording& operation, const AudioGraph& graph) {
  if (!has_stream(graph.recording_streams, operation.stream_id)) {
    return reject(recording_stream_gone);
  }
  return graph.source_by_id(operation.device_id) ? CheckOutcome() : reject(input_gone);
}

// No device means the default route, which is always there.
CheckOutcome check(const RouteStream& operation, const AudioGraph& graph) {
  // The playback flag picks the stream list here and the device kind below. Both must follow it,
  // or a playback stream could be matched with a source.
  const auto& streams = operation.playback ? graph.playback_streams : graph.recording_streams;
  if (!has_stream(streams, operation.stream_id)) {
    return reject(stream_gone);
  }
  // Must come before the lookup, which dereferences device_id.
  if (!operation.device_id) {
    return {};
  }
  const auto* device =
      operation.playback ? graph.sink_by_id(*operation.device_id) : graph.source_by_id(*operation.device_id);
  return device ? CheckOutcome() : reject(route_gone);
}

// Here device_id is matched against the cards, not against sinks or sources.
CheckOutcome check(const SetDeviceProfile& operation, const AudioGraph& graph) {
  auto card = std::ranges::find(graph.cards, operation.device_id, &AudioCard::id);
  if (card == graph.cards.end()) {
    return reject(hardware_gone);
  }
  // Compares the profile's own index field, not its place in the list. A profile that is listed
  // but unavailable is refused with the same text as a missing one.
  auto offered = [&](const AudioProfile& profile) {
    return profile.index == operation.profile_index && profile.available;
  };
  return std::ranges::any_of(card->profiles, offered) ? CheckOutcome() : reject(profile_gone);
}

} // namespace
} // namespace audio_checks

CheckOutcome check_operation(const AudioOperation& operation) {
  // Taken for every operation, also those whose check ignores it. It outlives the visit, and the
  // outcome holds its own string, so nothing refers to the graph afterwards.
  const media::audio::AudioGraph graph = media::audio::enumerate();
  return std::visit([&](const auto& variant) { return audio_checks::check(variant, graph); }, operation);
}

} // namespace settings
