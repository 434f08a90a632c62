// The default output and input, the streams of applications and the card
// profiles. A recorded choice is handed over to the program as a change on a
// worker only for exactly its own running operation; the sound server's
// answer then ends that operation, whatever became of the page. Anything
// refused or failed is written back, so the control shows the applied value
// again. A default device is stored as the preferred one before the switch,
// and the old preference again when the switch fails.

#include "panes/audio/audio_names.hpp"
#include "panes/frame/save_failure.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "prefs/settings_document.hpp"
#include "section_list/settings_section.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>
#include <expected>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using namespace audio_names;

constexpr std::string_view route_gone = "audio route is no longer available";

// What a change reports.
struct GraphTexts {
  // Also the closing message of a request whose value already holds, through graph_unchanged_text.
  std::string_view success;
  // Ends in a colon and a space because graph_outcome appends the error text directly.
  std::string_view failure_prefix;
  std::string_view warning;
  std::string_view op;
  // Name given to the worker that runs the change.
  std::string_view thread;
};

// The views point at string literals, so they stay valid after the returned struct is gone. The
// profile case leaves the switch and uses the return below it, which gives the function a result
// on every path.
GraphTexts texts_of(GraphChangeKind kind) {
  switch (kind) {
  case GraphChangeKind::output:
    return {"Audio output device changed.",
            "Output device could not be changed: ",
            "audio pane device switch failed",
            "set_default_sink",
            "audio-output"};
  case GraphChangeKind::input:
    return {"Audio input device changed.",
            "Input device could not be changed: ",
            "audio pane device switch failed",
            "set_default_source",
            "audio-input-device"};
  case GraphChangeKind::route:
    return {"Audio stream route changed.",
            "Audio stream route could not be changed: ",
            "audio pane stream route failed",
            "route_stream",
            "audio-route"};
  case GraphChangeKind::stream_volume:
    return {"Audio stream volume changed.",
            "Audio stream volume could not be changed: ",
            "audio pane stream volume failed",
            "stream_volume",
            "audio-stream-volume"};
  case GraphChangeKind::stream_mute:
    return {"Audio stream mute changed.",
            "Audio stream mute could not be changed: ",
            "audio pane stream mute failed",
            "stream_mute",
            "audio-stream-mute"};
  case GraphChangeKind::profile:
    break;
  }
  return {"Audio device profile changed.",
          "Audio device profile could not be changed: ",
          "audio profile change failed",
          "set_device_profile",
          "audio-profile"};
}

// The control a device, stream or profile request changes, and the stream
// or card it acts on.
std::optional<std::pair<GraphChangeKind, std::uint32_t>> graph_control_of(const AudioOperation& operation) {
  return std::visit(
      [](const auto& request) -> std::optional<std::pair<GraphChangeKind, std::uint32_t>> {
        using T = std::decay_t<decltype(request)>;
        // There is one default device per direction, so these two need no target. The 0 is the
        // same number select_devices passes to graph_change_running.
        if constexpr (std::is_same_v<T, SelectOutput>) {
          return std::pair{GraphChangeKind::output, 0U};
        } else if constexpr (std::is_same_v<T, SelectInput>) {
          return std::pair{GraphChangeKind::input, 0U};
        } else if constexpr (std::is_same_v<T, RouteStream> || std::is_same_v<T, RoutePlayback> ||
                             std::is_same_v<T, RouteRecording>) {
          return std::pair{GraphChangeKind::route, request.stream_id};
        } else if constexpr (std::is_same_v<T, SetStreamVolume>) {
          return std::pair{GraphChangeKind::stream_volume, request.stream_id};
        } else if constexpr (std::is_same_v<T, SetStreamMuted>) {
          return std::pair{GraphChangeKind::stream_mute, request.stream_id};
        } else if constexpr (std::is_same_v<T, SetDeviceProfile>) {
          return std::pair{GraphChangeKind::profile, request.device_id};
        } else {
          return std::nullopt;
        }
      },
      operation);
}

// The first entry carrying the text, or the one among them whose id is
// `preferred`: two devices or profiles may share a description.
template <class Entry, class Text, class Id>
const Entry* by_text(const std::vector<Entry>& entries,
                     std::string_view text,
                     Text text_of,
                     Id id_of,
                     std::optional<std::uint32_t> preferred,
                     auto&& usable) {
  // The text must match even for the preferred id. With ids 4 and 9 both called "USB Audio", a
  // preferred 9 gives 9, while no preference or a preferred 12 gives 4. The result points into
  // `entries` and is null when no usable entry carries the text.
  const Entry* first = nullptr;
  for (const auto& entry : entries) {
    if (std::invoke(text_of, entry) != text || !usable(entry)) {
      continue;
    }
    if (preferred && std::invoke(id_of, entry) == *preferred) {
      return &entry;
    }
    if (first == nullptr) {
      first = &entry;
    }
  }
  return first;
}

// For lists in which an entry needs no further test; only card profiles are filtered, by their
// availability.
constexpr auto any_entry = [](const auto&) { return true; };

std::string_view key_of_device(GraphChangeKind kind) {
  return kind == GraphChangeKind::output ? keys::output_device : keys::input_device;
}

// Returns a reference so that remember_device can compare and replace the field and forget_device
// can restore it through the same function. Any kind but output means the input here, so it is
// meant for the two device kinds only.
std::optional<std::string>& preferred_device(AudioPrefs& prefs, GraphChangeKind kind) {
  return kind == GraphChangeKind::output ? prefs.output_device : prefs.input_device;
}

// A switch that failed stores again the preference it replaced.
// Nothing was switched: the preference the change replaced is stored again.
PutBackWrite forget_device(GraphChange& change) {
  // Only remember_device sets this flag, after a save that succeeded. Stream and profile changes,
  // and a device that was already the stored preference, therefore have nothing to undo.
  if (!change.preference_saved) {
    return std::nullopt;
  }
  auto saved = save_prefs_section(&SettingsPrefs::audio, [&](AudioPrefs& prefs) {
    // The earlier value may be empty, when no device was preferred before; assigning it then
    // clears the field again.
    preferred_device(prefs, change.kind) = change.preference_before;
  });
  if (!saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return std::move(saved->write);
}

SoundCard card_of(GraphChangeKind kind) {
  switch (kind) {
  case GraphChangeKind::output:
    return SoundCard::output;
  case GraphChangeKind::input:
    return SoundCard::input;
  default:
    return SoundCard::capabilities;
  }
}

// The answer of a graph change once it ended, whatever became of its page.
HeldOutcome graph_outcome(const GraphChange& change, const StepEnd<LevelAnswer>& end) {
  const GraphTexts texts = texts_of(change.kind);
  // Tested before the general error: here the preference did not reach the disk and the switch was
  // not run, so the message speaks of the setting and no device failure is logged.
  if (!end && end.error().why == StepNotRun::Why::write_failed) {
    return std::unexpected(std::string(setting_not_saved_prefix) + end.error().reason);
  }
  auto error = answer_error(end);
  if (!error) {
    return std::string(texts.success);
  }
  std::vector<logging::Field> fields = {{"op", std::string(texts.op)}, {"error", *error}};
  // The target is a card id for a profile and a stream id for the stream kinds. A default-device
  // change has no target worth logging, so it gets neither field.
  if (change.kind == GraphChangeKind::profile) {
    fields.push_back({"device", std::to_string(change.target)});
  } else if (change.kind != GraphChangeKind::output && change.kind != GraphChangeKind::input) {
    fields.push_back({"stream", std::to_string(change.target)});
  }
  logging::warn(audio_log_module, texts.warning, std::move(fields));
  return std::unexpected(std::string(texts.failure_prefix) + *error);
}

} // namespace

// The message that a device, stream or profile request whose value already
// holds ends with.
std::optional<std::string> graph_unchanged_text(const AudioOperation& operation) {
  auto control = graph_control_of(operation);
  return control ? std::optional(std::string(texts_of(control->first).success)) : std::nullopt;
}

// Gives code outside this file access to graph_control_of, which is local to it.
std::optional<std::pair<GraphChangeKind, std::uint32_t>> graph_request_control(const AudioOperation& operation) {
  return graph_control_of(operation);
}

std::string AudioPane::stream_route_label(const AudioStream& stream) const {
  if (!stream.target) {
    return "Default";
  }
  // A stream pinned to the device that is currently the default reads "Default", and so does one
  // whose target is not in the graph. Only a known device that is not the default is shown by its
  // description.
  const AudioNode* node = stream.playback ? graph.sink_by_id(*stream.target) : graph.source_by_id(*stream.target);
  return node == nullptr || node->is_default ? std::string("Default") : node->description;
}

void AudioPane::seed_streams(StateDocument& document) {
  for (const auto* streams : {&graph.playback_streams, &graph.recording_streams}) {
    for (const auto& stream : *streams) {
      // A stream is seeded once. Writing it again would overwrite a value the person has just set
      // in the document before the sync could compare it with the remembered one.
      if (known_streams.contains(stream.id)) {
        continue;
      }
      const std::string route = stream_route_label(stream);
      // A stream that reports no volume is taken as full volume. The same value goes to the
      // document and to stream_volumes, so the next sync finds no difference and sends nothing.
      const float volume = stream.volume.value_or(1.0F);
      put_state(document, keys::stream(stream.id, "sink"), route);
      put_state(document, keys::stream(stream.id, "volume"), ScalarValue::f64(volume));
      put_state(document, keys::stream(stream.id, "muted"), stream.muted);
      stream_routes[stream.id] = route;
      stream_volumes[stream.id] = volume;
      stream_mutes[stream.id] = stream.muted;
      known_streams.insert(stream.id);
    }
  }
}

// The kind and the target together name one control, so a stream's route, volume and mute can run
// side by side while a second change of the same control has to wait.
bool AudioPane::graph_change_running(GraphChangeKind kind, std::uint32_t target) const {
  return std::ranges::any_of(graph_changes, [&](const HeldGraphChange& held) {
    return held.change().kind == kind && held.change().target == target;
  });
}

// True only if the waiting request passes the gate and acts on the very control of this change.
// take_graph_end then leaves the document alone, since putting the old value back would wipe out
// what that request wants.
bool AudioPane::request_waits_for(const GraphChange& change) const {
  if (!waiting_graph_request || !operation_allowed(*waiting_graph_request)) {
    return false;
  }
  auto control = graph_request_control(*waiting_graph_request);
  return control && control->first == change.kind && control->second == change.target;
}

void AudioPane::select_devices(StateDocument& document) {
  for (auto kind : {GraphChangeKind::output, GraphChangeKind::input}) {
    // While a switch runs, the document holds the wanted name and selected_output or
    // selected_input still the old one. Without this check each sync would start the same switch
    // again.
    if (graph_change_running(kind, 0)) {
      continue;
    }
    const bool output = kind == GraphChangeKind::output;
    const auto& selected = output ? selected_output : selected_input;
    auto text = read_state_text(document, ObjId::root(), key_of_device(kind));
    if (!text) {
      continue;
    }
    // The id a running request names settles which of several devices with the same name is meant;
    // the document holds only the name.
    std::optional<std::uint32_t> requested;
    if (const auto* request = running_request_of<SelectOutput>(); output && request) {
      requested = request->device_id;
    } else if (const auto* request = running_request_of<SelectInput>(); !output && request) {
      requested = request->device_id;
    }
    const auto* entry = by_text(output ? devices.outputs : devices.inputs,
                                *text,
                                &AudioDeviceEntry::name,
                                &AudioDeviceEntry::id,
                                requested,
                                any_entry);
    // The selected name still switches to another device that carries it
    // when a request names that one.
    if (entry == nullptr || (text == selected && (entry->is_default || entry->id != requested))) {
      continue;
    }
    const AudioOperation operation = output ? AudioOperation{SelectOutput{entry->id}} : SelectInput{entry->id};
    // A refused choice is replaced by the applied name; left in the document it would be tried
    // again at the next sync.
    if (!operation_allowed(operation)) {
      if (selected) {
        put_state(document, key_of_device(kind), *selected);
      }
      continue;
    }
    GraphChange change;
    change.kind = kind;
    change.device = entry->id;
    change.text = *text;
    change.operation = operation;
    // The choice is stored before the device is switched: one that cannot be
    // remembered fails and changes nothing, and the switch waits until the
    // choice is on disk.
    auto remembered = remember_device(change);
    if (!remembered) {
      logging::warn(audio_log_module, prefs_failed, {{"op", "audio_prefs_save"}, {"error", remembered.error()}});
      std::vector<StoredValue> shown;
      if (selected) {
        shown.push_back({std::string(key_of_device(kind)), *selected});
      }
      report_save_failure(document, remembered.error(), shown);
      line_card = kind == GraphChangeKind::input ? SoundCard::input : SoundCard::output;
      // No change is held on this path, so nothing would end the operation later; it is finished
      // here with the error.
      finish_operation(operation, std::unexpected(std::string(setting_not_saved_prefix) + remembered.error()));
      continue;
    }
    file_writer::Writes writes;
    // Empty when the name was already the stored preference. There is then no write to wait for,
    // and the empty list also makes hold_graph_change pick AtClose::stops.
    if (*remembered) {
      saved_card = kind == GraphChangeKind::input ? SoundCard::input : SoundCard::output;
      // Has to come before the next statement, which moves the write away.
      report_saved(document, **remembered);
      writes.push_back(std::move(**remembered));
    }
    // The setter and the id are captured by value because the job runs on a worker after this
    // function has returned, and `entry` points into the pane's own list.
    hold_graph_change(std::move(change), std::move(writes), [setter = default_device_setter, device = entry->id] {
      return setter->run(device);
    });
  }
}

// The sound server and wpctl are other processes: the call runs on a worker
// the program holds, and the control keeps the wanted value until it ends.
void AudioPane::hold_graph_change(GraphChange change, file_writer::Writes writes, std::function<LevelAnswer()> job) {
  // The record and the thread name are read from `change` first, because it is moved into the plan
  // below.
  const OperationId record = change.operation ? record_for(*change.operation) : no_operation;
  const std::string_view thread = texts_of(change.kind).thread;
  // A switch that carries a stored preference to the device finishes through
  // a close, so the two agree afterwards.
  const AtClose at_close = writes.empty() ? AtClose::stops : AtClose::finishes;
  request_rebuild();
  // The outcome and put-back steps are free functions and the jobs capture no pane, so the
  // operation can end, report and restore the preference after the page is gone. The pane keeps
  // only the returned handle, which take_graph_ends polls.
  graph_changes.push_back(
      operations->hold(record,
                       HeldPlan<GraphChange, LevelAnswer>{
                           sound_section_id(),
                           std::move(change),
                           std::move(writes),
                           step_on_worker<LevelAnswer>(
                               workers,
                               std::string(thread),
                               std::move(job),
                               [](WorkerFault fault) { return LevelAnswer(std::unexpected(std::move(fault.text))); },
                               at_close),
                           graph_outcome,
                           forget_device}));
}

void AudioPane::take_graph_ends(StateDocument& document) {
  // The index moves on only when an entry stays: erasing shifts the next one into place i, and
  // advancing as well would skip it.
  for (std::size_t i = 0; i < graph_changes.size();) {
    if (!graph_changes[i].ended()) {
      ++i;
      continue;
    }
    // Taken out of the list before its end is handled, so graph_change_running no longer counts it
    // and its control is free for the next change.
    const HeldGraphChange ended = std::move(graph_changes[i]);
    graph_changes.erase(graph_changes.begin() + static_cast<std::ptrdiff_t>(i));
    take_graph_end(document, ended);
  }
}

// For a pane that starts while changes of its section still run. The graph list is replaced as a
// whole, while level changes are placed by their control, so that the usual polling sees their
// ends.
void AudioPane::take_over_running_changes() {
  const std::string owner = sound_section_id();
  graph_changes = operations->running_of<GraphChange, LevelAnswer>(owner);
  for (auto& held : operations->running_of<LevelChange, LevelAnswer>(owner)) {
    level_changes[static_cast<std::size_t>(held.change().control)] = std::move(held);
  }
}

// Puts the wanted values of changes still running into the document, since seeding writes the
// values that apply so far. put_back corrects them if the change fails.
void AudioPane::show_running_changes(StateDocument& document) const {
  for (const auto& held : graph_changes) {
    show_wanted(document, held.change());
  }
  for (const auto& held : level_changes) {
    if (held) {
      put_level(document, held->change().control, held->change().value);
    }
  }
}

std::expected<std::optional<file_writer::Write>, std::string> AudioPane::remember_device(GraphChange& change) const {
  std::optional<std::string> before;
  bool stored_already = false;
  auto saved = save_prefs_section(
      &SettingsPrefs::audio,
      [&](AudioPrefs& prefs) -> std::expected<void, std::string> {
        before = preferred_device(prefs, change.kind);
        // Choosing "Speakers" when "Speakers" is stored leaves the record as it is. The empty
        // error only ends the edit; stored_already tells it apart from a real failure.
        if (before == change.text) {
          stored_already = true;
          return std::unexpected(std::string());
        }
        preferred_device(prefs, change.kind) = change.text;
        return {};
      },
      saves_basis());
  // Must be tested before `saved`, which holds an error in this case too and would be reported as
  // a failed save.
  if (stored_already) {
    return std::nullopt;
  }
  if (!saved) {
    return std::unexpected(std::move(saved.error()));
  }
  // Set only once the save was accepted, because forget_device takes the flag as proof that there
  // is a replaced preference to restore.
  change.preference_saved = true;
  change.preference_before = std::move(before);
  return std::move(saved->write);
}

// Compares each control with its remembered value and starts at most one change for it. The work
// itself runs on workers, so a slow answer for one stream does not hold up the others.
void AudioPane::sync_streams_and_profiles(StateDocument& document) {
  for (const auto* streams : {&graph.playback_streams, &graph.recording_streams}) {
    for (const auto& stream : *streams) {
      route_stream(document, stream);
      set_stream_volume(document, stream);
      set_stream_mute(document, stream);
    }
  }
  for (const auto& card : graph.cards) {
    set_card_profile(document, card);
  }
}

void AudioPane::route_stream(StateDocument& document, const AudioStream& stream) {
  // As long as the change runs, the document differs from the remembered route on purpose.
  if (graph_change_running(GraphChangeKind::route, stream.id)) {
    return;
  }
  auto text = read_state_text(document, ObjId::root(), keys::stream(stream.id, "sink"));
  auto remembered = stream_routes.find(stream.id);
  if (!text || (remembered != stream_routes.end() && remembered->second == *text)) {
    return;
  }
  const auto& nodes = stream.playback ? graph.sinks : graph.sources;
  // The device a running route request names wins among equal descriptions.
  std::optional<std::uint32_t> requested;
  if (const auto* request = running_request_of<RouteStream>(); request && request->stream_id == stream.id) {
    requested = request->device_id;
  } else if (const auto* request = running_request_of<RoutePlayback>(); request && stream.playback) {
    requested = request->device_id;
  } else if (const auto* request = running_request_of<RouteRecording>(); request && !stream.playback) {
    requested = request->device_id;
  }
  const AudioNode* node = nullptr;
  // "Default" is the word stream_route_label uses and is not looked up among the descriptions. It
  // leaves `device` empty, which further down removes the stream's route instead of setting one.
  if (*text != "Default") {
    node = by_text(nodes, *text, &AudioNode::description, &AudioNode::id, requested, any_entry);
  }
  const std::optional<std::uint32_t> device = node ? std::optional(node->id) : std::nullopt;
  // The gate accepts only the operation that is running, so the same wish has to be put in the
  // form it was requested in. If RoutePlayback for stream 42 and device 7 runs and the text
  // resolves to node 7, that request replaces this RouteStream, and its own record is the one that
  // ends.
  AudioOperation operation = RouteStream{stream.id, stream.playback, device};
  // A route request by the device's id is the operation that runs.
  if (const auto* request = running_request_of<RoutePlayback>();
      request && stream.playback && request->stream_id == stream.id && device == request->device_id) {
    operation = *request;
  } else if (const auto* request = running_request_of<RouteRecording>();
             request && !stream.playback && request->stream_id == stream.id && device == request->device_id) {
    operation = *request;
  }
  GraphChange change;
  change.kind = GraphChangeKind::route;
  change.target = stream.id;
  change.text = *text;
  change.operation = operation;
  // put_back needs the kind and the target, so the change is filled in before the gate is asked.
  if (!operation_allowed(operation)) {
    put_back(document, change);
    return;
  }
  if (!device) {
    hold_graph_change(
        std::move(change), {}, [control = graph_control, id = stream.id] { return control->unroute_stream(id); });
    return;
  }
  const AudioNode* routed = stream.playback ? graph.sink_by_id(*device) : graph.source_by_id(*device);
  // Held like any other change, with a job that only answers the error. The operation then ends
  // and the control is put back by the usual path, with no second one for this case.
  if (routed == nullptr) {
    hold_graph_change(std::move(change), {}, [] { return LevelAnswer(std::unexpected(std::string(route_gone))); });
    return;
  }
  // The control takes the node's route_target, not the id the request and the document lookup work
  // with.
  hold_graph_change(std::move(change), {}, [control = graph_control, id = stream.id, target = routed->route_target] {
    return control->route_stream(id, target);
  });
}

void AudioPane::set_stream_volume(StateDocument& document, const AudioStream& stream) {
  if (graph_change_running(GraphChangeKind::stream_volume, stream.id)) {
    return;
  }
  auto recorded = read_state_number(document, ObjId::root(), keys::stream(stream.id, "volume"));
  if (!recorded) {
    return;
  }
  const auto value = static_cast<float>(*recorded);
  auto remembered = stream_volumes.find(stream.id);
  // A stream without a remembered volume is compared with its own value, so it gives no difference
  // and sends nothing.
  const float applied = remembered != stream_volumes.end() ? remembered->second : value;
  // Written as a negated "greater than" so that a NaN in the document also returns here:
  // comparisons with NaN are false, and `<=` would let it through.
  if (!(std::fabs(value - applied) > change_threshold)) {
    return;
  }
  // The gate sees the value as it was requested, not its 32-bit neighbour.
  const AudioOperation operation = SetStreamVolume{stream.id, *recorded};
  GraphChange change;
  change.kind = GraphChangeKind::stream_volume;
  change.target = stream.id;
  change.volume = value;
  change.operation = operation;
  if (!operation_allowed(operation)) {
    put_back(document, change);
    return;
  }
  // The server gets a level between 0 and 1, while change.volume keeps the recorded value. A
  // recorded 1.4 is sent as 1.0 but remembered as 1.4, so the next sync sees no difference and
  // does not send it again.
  hold_graph_change(
      std::move(change), {}, [control = graph_control, id = stream.id, level = std::clamp(value, 0.0F, 1.0F)] {
        return control->set_node_volume(id, level);
      });
}

void AudioPane::set_stream_mute(StateDocument& document, const AudioStream& stream) {
  if (graph_change_running(GraphChangeKind::stream_mute, stream.id)) {
    return;
  }
  auto recorded = read_state_bool(document, ObjId::root(), keys::stream(stream.id, "muted"));
  auto remembered = stream_mutes.find(stream.id);
  // Unlike the volume, a mute flag with no remembered value counts as a change.
  if (!recorded || (remembered != stream_mutes.end() && remembered->second == *recorded)) {
    return;
  }
  const AudioOperation operation = SetStreamMuted{stream.id, *recorded};
  GraphChange change;
  change.kind = GraphChangeKind::stream_mute;
  change.target = stream.id;
  change.muted = *recorded;
  change.operation = operation;
  if (!operation_allowed(operation)) {
    put_back(document, change);
    return;
  }
  hold_graph_change(std::move(change), {}, [control = graph_control, id = stream.id, muted = *recorded] {
    return control->set_node_mute(id, muted);
  });
}

void AudioPane::set_card_profile(StateDocument& document, const AudioCard& card) {
  if (graph_change_running(GraphChangeKind::profile, card.id)) {
    return;
  }
  auto text = read_state_text(document, ObjId::root(), keys::device_profile(card.id));
  if (!text) {
    return;
  }
  std::optional<std::uint32_t> requested;
  if (const auto* request = running_request_of<SetDeviceProfile>(); request && request->device_id == card.id) {
    requested = request->profile_index;
  }
  // The remembered label still switches to another profile that carries it
  // when a request names that one.
  auto remembered = device_profiles.find(card.id);
  // If profiles 1 and 3 share a label and 1 is active, the unchanged text alone returns here. A
  // running request for 3 passes, because 3 is not the active index, and by_text then prefers it.
  if (remembered != device_profiles.end() && remembered->second == *text &&
      (!requested || requested == card.active_profile)) {
    return;
  }
  const auto* profile = by_text(card.profiles,
                                *text,
                                &media::audio::AudioProfile::label,
                                &media::audio::AudioProfile::index,
                                requested,
                                [](const media::audio::AudioProfile& entry) { return entry.available; });
  // Also the result when the label exists only on profiles that are not available, since the
  // filter drops those.
  if (profile == nullptr) {
    return;
  }
  const AudioOperation operation = SetDeviceProfile{card.id, profile->index};
  GraphChange change;
  change.kind = GraphChangeKind::profile;
  change.target = card.id;
  change.text = *text;
  change.operation = operation;
  if (!operation_allowed(operation)) {
    put_back(document, change);
    return;
  }
  hold_graph_change(std::move(change), {}, [control = graph_control, id = card.id, index = profile->index] {
    return control->set_device_profile(id, index);
  });
}

// Writes the last applied value over the wanted one. Without it the next sync would find the same
// difference and start the change anew. A control with no remembered value is left as it is.
void AudioPane::put_back(StateDocument& document, const GraphChange& change) const {
  switch (change.kind) {
  case GraphChangeKind::output:
  case GraphChangeKind::input:
    if (const auto& selected = change.kind == GraphChangeKind::output ? selected_output : selected_input) {
      put_state(document, key_of_device(change.kind), *selected);
    }
    return;
  case GraphChangeKind::route:
    if (auto found = stream_routes.find(change.target); found != stream_routes.end()) {
      put_state(document, keys::stream(change.target, "sink"), found->second);
    }
    return;
  case GraphChangeKind::stream_volume:
    if (auto found = stream_volumes.find(change.target); found != stream_volumes.end()) {
      // The float is widened to a double here and narrowed again by set_stream_volume, which gives
      // the same float back and so a difference of zero.
      put_state(document, keys::stream(change.target, "volume"), ScalarValue::f64(found->second));
    }
    return;
  case GraphChangeKind::stream_mute:
    if (auto found = stream_mutes.find(change.target); found != stream_mutes.end()) {
      put_state(document, keys::stream(change.target, "muted"), found->second);
    }
    return;
  case GraphChangeKind::profile:
    break;
  }
  if (auto found = device_profiles.find(change.target); found != device_profiles.end()) {
    put_state(document, keys::device_profile(change.target), found->second);
  }
}

// The counterpart of put_back: it writes what the change asks for, from the change itself, and
// does not touch the remembered values.
void AudioPane::show_wanted(StateDocument& document, const GraphChange& change) const {
  switch (change.kind) {
  case GraphChangeKind::output:
  case GraphChangeKind::input:
    put_state(document, key_of_device(change.kind), change.text);
    return;
  case GraphChangeKind::route:
    put_state(document, keys::stream(change.target, "sink"), change.text);
    return;
  case GraphChangeKind::stream_volume:
    put_state(document, keys::stream(change.target, "volume"), ScalarValue::f64(change.volume));
    return;
  case GraphChangeKind::stream_mute:
    put_state(document, keys::stream(change.target, "muted"), change.muted);
    return;
  case GraphChangeKind::profile:
    break;
  }
  put_state(document, keys::device_profile(change.target), change.text);
}

void AudioPane::take_graph_end(StateDocument& document, const HeldGraphChange& ended) {
  const GraphChange& change = ended.change();
  const StepEnd<LevelAnswer>& end = ended.end();
  request_rebuild();
  if (auto error = answer_error(end)) {
    // A request of the same control that came meanwhile keeps its value:
    // it is carried out next.
    if (!request_waits_for(change)) {
      put_back(document, change);
    }
    // In this branch graph_outcome has returned an error in either of its two ways, so reading
    // outcome().error() below is valid. A failed write is shown for each kind; otherwise only
    // devices and profiles put a line on a card.
    const bool write_failed = !end && end.error().why == StepNotRun::Why::write_failed;
    if (write_failed || change.kind == GraphChangeKind::output || change.kind == GraphChangeKind::input) {
      // What the program answered, with a preference it could not put back.
      say(card_of(change.kind), ended.outcome().error());
    } else if (change.kind == GraphChangeKind::profile) {
      say(SoundCard::capabilities, "Device profile could not be changed: " + *error);
    }
  } else {
    take_graph_success(change);
  }
  // Later saves rest on the preference put back after a failure.
  for (const auto& write : ended.put_back()) {
    report_saved(document, write);
  }
}

// Moves the wanted value into the remembered ones. The document already holds it, so from the next
// sync on the two agree and the control is at rest.
void AudioPane::take_graph_success(const GraphChange& change) {
  switch (change.kind) {
  case GraphChangeKind::output:
  case GraphChangeKind::input: {
    const bool output = change.kind == GraphChangeKind::output;
    (output ? selected_output : selected_input) = change.text;
    // The default marks follow at once: the tests play on and read the new
    // default without waiting for the next topology change.
    for (auto& node : output ? graph.sinks : graph.sources) {
      // Compares ids, not names, so only one of two devices with the same name gets the mark.
      // stream_route_label and the check in select_devices both rely on it.
      node.is_default = node.id == change.device;
    }
    for (auto& entry : output ? devices.outputs : devices.inputs) {
      entry.is_default = entry.id == change.device;
    }
    if (output) {
      start_output_levels_read();
    }
    return;
  }
  case GraphChangeKind::route:
    stream_routes[change.target] = change.text;
    return;
  case GraphChangeKind::stream_volume:
    stream_volumes[change.target] = change.volume;
    return;
  case GraphChangeKind::stream_mute:
    stream_mutes[change.target] = change.muted;
    return;
  case GraphChangeKind::profile:
    break;
  }
  device_profiles[change.target] = change.text;
  // The label alone cannot tell profiles of the same name apart, so the index is taken from the
  // operation. set_card_profile compares it with a requested index to see whether that one is
  // already active.
  if (const auto* chosen = change.operation ? std::get_if<SetDeviceProfile>(&*change.operation) : nullptr) {
    for (auto& card : graph.cards) {
      if (card.id == change.target) {
        card.active_profile = chosen->profile_index;
      }
    }
  }
}

} // namespace settings::panes
