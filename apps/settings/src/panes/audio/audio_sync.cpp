// The Sound pane's sync: the topology poll, the first seed, the request from
// the cell, and the handlers while an audio operation runs.

#include "panes/audio/audio_names.hpp"

#include "actions/state_values.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace settings::panes {
namespace {

using namespace audio_names;

// The poll runs inside sync, so this is the least time between two enumerations, not a fixed beat:
// without syncs nothing is polled.
constexpr auto poll_interval = std::chrono::milliseconds(1500);

// missing_from hands these out as views, which is sound because they refer to string literals that
// live as long as the program. take_request copies the chosen one into a std::string before it
// becomes the operation's error.
constexpr std::string_view stream_gone = "The audio stream is no longer available.";
constexpr std::string_view output_gone = "The audio output device is no longer available.";
constexpr std::string_view input_gone = "The audio input device is no longer available.";
constexpr std::string_view hardware_gone = "The audio hardware is no longer available.";
constexpr std::string_view profile_gone = "The audio profile is no longer available.";

// Ids are looked up by a linear search of one list, so the caller decides which direction counts
// by the list it passes.
bool has_stream(const std::vector<AudioStream>& streams, std::uint32_t id) {
  return std::ranges::find(streams, id, &AudioStream::id) != streams.end();
}

// The pointer leads into graph.cards and is good only until that graph is replaced. apply_topology
// assigns a new graph, so look a card up again after it instead of keeping the pointer.
const media::audio::AudioCard* card_by_id(const AudioGraph& graph, std::uint32_t id) {
  auto found = std::ranges::find(graph.cards, id, &media::audio::AudioCard::id);
  return found == graph.cards.end() ? nullptr : &*found;
}

// Matches the profile's own index field, not its position in the vector: a card whose profiles
// carry the indices 0, 3 and 7 finds index 3 at position 1.
const media::audio::AudioProfile* profile_by_index(const media::audio::AudioCard& card, std::uint32_t index) {
  auto found = std::ranges::find(card.profiles, index, &media::audio::AudioProfile::index);
  return found == card.profiles.end() ? nullptr : &*found;
}

// What a request names that the graph lacks, as the failure that says so;
// none when everything it names is there.
std::optional<std::string_view> missing_from(const AudioGraph& graph, const AudioOperation& operation) {
  // Each branch tests the stream before the device, so a request that lacks both is answered with
  // stream_gone. A request type without its own branch falls to the last one and counts as
  // present, so a new type that names a card, stream or node needs a branch here before
  // request_entry may look it up.
  return std::visit(
      [&](const auto& request) -> std::optional<std::string_view> {
        using T = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<T, SetDeviceProfile>) {
          const auto* card = card_by_id(graph, request.device_id);
          if (card == nullptr) {
            return hardware_gone;
          }
          return profile_by_index(*card, request.profile_index) ? std::nullopt : std::optional(profile_gone);
        } else if constexpr (std::is_same_v<T, RouteStream>) {
          if (!has_stream(request.playback ? graph.playback_streams : graph.recording_streams, request.stream_id)) {
            return stream_gone;
          }
          // A route without a device goes to the default, so the stream is all that has to exist.
          if (!request.device_id) {
            return std::nullopt;
          }
          if (request.playback) {
            return graph.sink_by_id(*request.device_id) ? std::nullopt : std::optional(output_gone);
          }
          return graph.source_by_id(*request.device_id) ? std::nullopt : std::optional(input_gone);
        } else if constexpr (std::is_same_v<T, SetStreamVolume> || std::is_same_v<T, SetStreamMuted>) {
          // Volume and mute requests don't say whether the stream plays or records, so a match in
          // either list is enough.
          const bool known = has_stream(graph.playback_streams, request.stream_id) ||
                             has_stream(graph.recording_streams, request.stream_id);
          return known ? std::nullopt : std::optional(stream_gone);
        } else if constexpr (std::is_same_v<T, SelectOutput>) {
          return graph.sink_by_id(request.device_id) ? std::nullopt : std::optional(output_gone);
        } else if constexpr (std::is_same_v<T, SelectInput>) {
          return graph.source_by_id(request.device_id) ? std::nullopt : std::optional(input_gone);
        } else if constexpr (std::is_same_v<T, RoutePlayback>) {
          if (!has_stream(graph.playback_streams, request.stream_id)) {
            return stream_gone;
          }
          return graph.sink_by_id(request.device_id) ? std::nullopt : std::optional(output_gone);
        } else if constexpr (std::is_same_v<T, RouteRecording>) {
          if (!has_stream(graph.recording_streams, request.stream_id)) {
            return stream_gone;
          }
          return graph.source_by_id(request.device_id) ? std::nullopt : std::optional(input_gone);
        } else {
          return std::nullopt;
        }
      },
      operation);
}

// The key a request's control records and the value it records there.
std::pair<std::string, ScalarValue> request_entry(const AudioGraph& graph, const AudioOperation& operation) {
  // Call this only after missing_from returned none for the same graph: the card, profile, sink
  // and source lookups below are dereferenced without a null check. take_request keeps to that by
  // returning early when something is missing.
  return std::visit(
      [&](const auto& request) -> std::pair<std::string, ScalarValue> {
        using T = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<T, SetOutputVolume>) {
          return {std::string(keys::volume), ScalarValue::f64(request.value)};
        } else if constexpr (std::is_same_v<T, SetOutputMuted>) {
          return {std::string(keys::muted), request.muted};
        } else if constexpr (std::is_same_v<T, SetInputVolume>) {
          return {std::string(keys::input_volume), ScalarValue::f64(request.value)};
        } else if constexpr (std::is_same_v<T, SetBalance>) {
          return {std::string(keys::balance), ScalarValue::f64(request.value)};
        } else if constexpr (std::is_same_v<T, SetMono>) {
          return {std::string(keys::mono), request.enabled};
        } else if constexpr (std::is_same_v<T, SetDeviceProfile>) {
          const auto* card = card_by_id(graph, request.device_id);
          // The label is recorded rather than the index, because the profile chooser on the page
          // lists labels under this same key.
          return {keys::device_profile(request.device_id), profile_by_index(*card, request.profile_index)->label};
        } else if constexpr (std::is_same_v<T, RouteStream>) {
          // The node stays null when the request names no device, and the entry then reads
          // "Default". The key's suffix is "sink" for recording streams too, so both directions
          // share one form of key.
          const AudioNode* node = nullptr;
          if (request.device_id) {
            node = request.playback ? graph.sink_by_id(*request.device_id) : graph.source_by_id(*request.device_id);
          }
          return {keys::stream(request.stream_id, "sink"), node ? node->description : std::string("Default")};
        } else if constexpr (std::is_same_v<T, SetStreamVolume>) {
          return {keys::stream(request.stream_id, "volume"), ScalarValue::f64(request.value)};
        } else if constexpr (std::is_same_v<T, SetStreamMuted>) {
          return {keys::stream(request.stream_id, "muted"), request.muted};
        } else if constexpr (std::is_same_v<T, ToggleDiagnostics>) {
          // The diagnostics, channel test and meter requests record true as a press, not as the
          // state reached: a second ToggleDiagnostics writes true again. seed starts these same
          // four keys at false.
          return {std::string(keys::advanced), true};
        } else if constexpr (std::is_same_v<T, TestChannel>) {
          return {std::string(request.left ? keys::test_left : keys::test_right), true};
        } else if constexpr (std::is_same_v<T, ToggleMicrophoneMeter>) {
          return {std::string(keys::mic_test), true};
        } else if constexpr (std::is_same_v<T, SelectOutput>) {
          return {std::string(keys::output_device), graph.sink_by_id(request.device_id)->description};
        } else if constexpr (std::is_same_v<T, SelectInput>) {
          return {std::string(keys::input_device), graph.source_by_id(request.device_id)->description};
        } else if constexpr (std::is_same_v<T, RoutePlayback>) {
          return {keys::stream(request.stream_id, "sink"), graph.sink_by_id(request.device_id)->description};
        } else {
          // The last branch takes whatever type is left, here RouteRecording. Another type without
          // its own branch would land here too and compile only if it has a stream_id and a
          // device_id.
          return {keys::stream(request.stream_id, "sink"), graph.source_by_id(request.device_id)->description};
        }
      },
      operation);
}

// Absent text counts as no audio operation. Otherwise the text has to begin with the audio kind,
// so operations of other kinds don't start the handlers.
bool is_audio_operation_text(const std::optional<std::string>& running) {
  return running && running->starts_with(audio_operation::kind);
}

} // namespace

// The order of the steps matters. Finished work is collected first, then the topology is polled,
// the first seed is written, one request is taken in and the handlers run, so each step sees the
// fields the earlier ones updated. The page content is synced last.
void AudioPane::sync(StateDocument& frame_document, kavo_ui::SyncContext& context) {
  StateDocument& document = working_document(frame_document);
  // Before anything the pane writes itself.
  take_fresh_levels(document);
  // The tool is read for a pending seed only. The read runs on a worker, so its answer usually
  // arrives in a later sync, after the seed has used the level held so far.
  if (seed_pending) {
    start_wpctl_read();
  }
  drain_wpctl_results(document);
  // The three request slots are checked before the level and graph ends are taken, so a request
  // that is no longer allowed is already gone when those ends are handled.
  if (open_level_request && !operation_allowed(*open_level_request)) {
    open_level_request.reset();
  }
  if (running_request && !operation_allowed(*running_request)) {
    running_request.reset();
  }
  if (waiting_graph_request && !operation_allowed(*waiting_graph_request)) {
    waiting_graph_request.reset();
  }
  take_level_ends(document);
  take_graph_ends(document);
  drain_output_levels(document);
  follow_tests();
  poll_topology(context.now);
  if (seed_pending) {
    seed(document);
  }
  // Before the intake, so a seed never overwrites a request for a stream.
  seed_streams(document);
  // This follows both seeds so that they can't overwrite what it shows. The flag is cleared here
  // and not earlier because drain_wpctl_results and the seed step above still test it in this
  // sync.
  if (seed_pending) {
    show_running_changes(document);
    seed_pending = false;
  }
  // Both fields describe a single sync. They are emptied before the intake, so the handlers never
  // see a request or a kept level left from an earlier one.
  taken_request.reset();
  kept_level.reset();
  take_request(document);
  // Recorded values wait in the document until an audio operation runs.
  if (!status_attached || is_audio_operation_text(running_operation_text())) {
    // Without an attached status there is no running operation to wait for, so the handlers run in
    // every sync.
    run_handlers(document);
  }
  remember_levels(document);
  sync_content(document, context);
}

// The tool's listing stands in only for a graph without nodes; with nodes
// the graph's own lists are shown, so it is not asked for.
void AudioPane::start_wpctl_read() {
  // The job captures one bool by value and touches nothing of the pane, so the worker shares no
  // state with it. The answer comes back through the channel alone.
  auto [sender, receiver] = channel::make_channel<WpctlRead>();
  // Emplacing drops the receiver of an earlier read, so only the newest read can still deliver.
  wpctl_results.emplace(std::move(receiver));
  const bool list_devices = graph.sinks.empty() && graph.sources.empty();
  auto job = [list_devices] {
    WpctlRead read;
    read.input_level = read_wpctl_input_level();
    // The listing stays unset when it wasn't asked for, which drain_wpctl_results tells apart from
    // a listing that came back empty.
    if (list_devices) {
      read.listing = read_wpctl_device_lists();
    }
    return read;
  };
  // A read that fails leaves the fallbacks: the level 0.75 and no devices.
  workers.start("kavo-wpctl-read", std::move(sender), std::move(job), [](WorkerFault) { return WpctlRead{}; });
}

void AudioPane::drain_wpctl_results(StateDocument& document) {
  if (!wpctl_results) {
    return;
  }
  auto received = wpctl_results->try_recv();
  // Empty means the worker is still busy, so the receiver is kept for the next sync. Any other
  // error means no answer will come, and a default WpctlRead takes its place.
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  wpctl_results.reset();
  WpctlRead read = received ? std::move(*received) : WpctlRead{};
  // A level set, being set or recorded since the read began is newer than
  // the read: taken, the read would set the device back to its level.
  const bool level_newer = std::exchange(input_level_set, false) ||
                           level_changes[static_cast<std::size_t>(LevelControl::input_level)].has_value() ||
                           wanted_level(document, LevelControl::input_level).has_value();
  // The exchange stands first in the condition above, so the flag is cleared whatever the other
  // two tests say.
  if (!level_newer) {
    input_volume = read.input_level;
    // While the seed is pending, storing the field is enough, since seed writes it to the document
    // later in the same sync. Afterwards the document has to be written here.
    if (!seed_pending) {
      put_state(document, keys::input_volume, ScalarValue::f64(input_volume));
    }
  }
  // The level reaches its slider through the document; only another
  // listing changes the page.
  if (read.listing && graph.sinks.empty() && graph.sources.empty() && *read.listing != devices) {
    // The graph was tested again above because a poll may have found nodes since the read began.
    // The device lists then come from the graph, and the tool's older listing must not replace
    // them.
    devices = std::move(*read.listing);
    selected_output = first_default_entry(devices.outputs);
    selected_input = first_default_entry(devices.inputs);
    request_rebuild();
  }
}

void AudioPane::poll_topology(kavo_ui::Instant now) {
  // The first call only sets the clock. With calls at 0, 1000 and 1600 ms, the graph is enumerated
  // at 1600 alone, and next at 3100 or later.
  if (!last_poll) {
    last_poll = now;
    return;
  }
  if (now.to_steady() - last_poll->to_steady() < poll_interval) {
    return;
  }
  last_poll = now;
  AudioGraph fresh = enumerator->enumerate();
  // A fresh graph is adopted only when its signature differs. A difference the signature doesn't
  // cover is dropped with the fresh graph.
  if (fresh.topology_signature() != graph.topology_signature()) {
    apply_topology(std::move(fresh));
  }
}

void AudioPane::apply_topology(AudioGraph fresh) {
  // Ids from both directions go into one set, because the per-stream fields below don't keep
  // playback and recording apart.
  std::set<std::uint32_t> live;
  for (const auto* streams : {&fresh.playback_streams, &fresh.recording_streams}) {
    for (const auto& stream : *streams) {
      live.insert(stream.id);
    }
  }
  auto gone = [&](std::uint32_t id) { return !live.contains(id); };
  // Forgetting ids that are gone keeps a later stream with a reused id from inheriting the old
  // one's route, volume or mute.
  std::erase_if(known_streams, gone);
  std::erase_if(stream_routes, [&](const auto& entry) { return gone(entry.first); });
  std::erase_if(stream_volumes, [&](const auto& entry) { return gone(entry.first); });
  std::erase_if(stream_mutes, [&](const auto& entry) { return gone(entry.first); });
  // The tests played on or read the old graph's defaults: they end quietly.
  speaker_test.reset();
  mic_test.reset();
  tone_start.reset();
  meter_start.reset();
  // The lists have to be built before the next line moves from fresh.
  devices = device_lists_of(fresh);
  graph = std::move(fresh);
  request_rebuild();
}

void AudioPane::seed(StateDocument& document) {
  put_state(document, keys::volume, ScalarValue::f64(volume));
  put_state(document, keys::muted, muted);
  put_state(document, keys::balance, ScalarValue::f64(balance));
  put_state(document, keys::mono, mono);
  for (auto key : {keys::advanced, keys::test_left, keys::test_right, keys::mic_test}) {
    put_state(document, key, false);
  }
  put_state(document, keys::input_volume, ScalarValue::f64(input_volume));
  // A list without a default entry leaves its key unwritten.
  for (const auto& [key, entries] :
       {std::pair{keys::output_device, &devices.outputs}, std::pair{keys::input_device, &devices.inputs}}) {
    auto found = std::ranges::find(*entries, true, &AudioDeviceEntry::is_default);
    if (found != entries->end()) {
      put_state(document, key, found->name);
    }
  }
  for (const auto& card : graph.cards) {
    // The active profile is an optional index. When it is unset, or matches none of the card's
    // profiles, no key is written for the card.
    const auto* active = card.active_profile ? profile_by_index(card, *card.active_profile) : nullptr;
    if (active != nullptr) {
      put_state(document, keys::device_profile(card.id), active->label);
      // The field gets the same label as the document, so the two start out equal.
      device_profiles[card.id] = active->label;
    }
  }
}

void AudioPane::take_request(StateDocument& document) {
  auto request = take_request_of<AudioOperation>();
  if (!request) {
    return;
  }
  // Enumerating costs time, so it happens only when the held graph can't satisfy the request.
  if (missing_from(graph, *request)) {
    // The runner checked the request against a fresher graph than the last poll's.
    AudioGraph fresh = enumerator->enumerate();
    if (fresh.topology_signature() != graph.topology_signature()) {
      apply_topology(std::move(fresh));
      // sync has already seeded streams from the old graph. Streams that came with the new one
      // need their entries before the request's value is written over them.
      seed_streams(document);
    }
  }
  // Still missing after the second look: the operation ends with the matching message, nothing is
  // recorded in the document, and taken_request stays empty for the handlers.
  if (auto missing = missing_from(graph, *request)) {
    finish_operation(*request, std::unexpected(std::string(*missing)));
    return;
  }
  // A newer level already in the document is left alone. kept_level notes which control that was,
  // and the request itself still goes on to the handlers.
  if (keeps_newer_level(document, *request)) {
    kept_level = level_control_of(*request);
  } else {
    auto [key, value] = request_entry(graph, *request);
    put_state(document, key, std::move(value));
  }
  // The sync's handlers carry it out: the operation runs from now on.
  running_request = *request;
  // The copy above must come before this move, or running_request would be filled from an emptied
  // request.
  taken_request = std::move(*request);
}

void AudioPane::run_handlers(StateDocument& document) {
  set_levels(document);
  set_balance_and_mono(document);
  run_tests(document);
  select_devices(document);
  sync_streams_and_profiles(document);
  // Comes last, once each of the other handlers has had its turn with the request.
  answer_unchanged_request();
}

} // namespace settings::panes
