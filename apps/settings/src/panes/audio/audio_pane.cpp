// The Sound pane's state: construction from the audio graph, the session,
// the default output and wpctl, with a fallback for every failure; the
// builder steps, which take over the changes an earlier page handed over;
// the gate and the outcome.

#include "panes/audio/audio_pane.hpp"
#include "panes/audio/make_audio_pane.hpp"

#include "operations/operation_text.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/widgets/control.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <os_actions/audio.hpp>

#include <algorithm>
#include <utility>

namespace settings::panes {
namespace {

namespace media_audio = media::audio;

// Each node's description becomes the name the choosers show. Entries go after those already in
// the list, in graph order, and duplicate descriptions stay separate entries told apart by id.
void append_entries(std::vector<AudioDeviceEntry>& entries, const std::vector<media_audio::AudioNode>& nodes) {
  for (const auto& node : nodes) {
    entries.push_back(AudioDeviceEntry{node.description, node.id, node.is_default});
  }
}

} // namespace

// With two entries marked default the earlier one wins. An empty list, or one with no default,
// gives none. The name is copied, so the result outlives the list.
std::optional<std::string> first_default_entry(const std::vector<AudioDeviceEntry>& entries) {
  auto found = std::ranges::find(entries, true, &AudioDeviceEntry::is_default);
  return found == entries.end() ? std::nullopt : std::optional(found->name);
}

AudioDeviceLists device_lists_of(const media_audio::AudioGraph& graph) {
  AudioDeviceLists lists;
  append_entries(lists.outputs, graph.sinks);
  append_entries(lists.inputs, graph.sources);
  return lists;
}

AudioPane::AudioPane() {
  // A failed read is not reported: volume and mute then keep their member initialisers, 0.5 and
  // unmuted.
  if (auto state = os_actions::audio::get_volume_state()) {
    volume = state->volume;
    muted = state->muted;
  }
  // The graph as it is: opening the page changes nothing on the device,
  // and a switch an earlier page started shows as running once taken over.
  graph = media_audio::enumerate();
  runtime = std::make_shared<const media_audio::RealAudioRuntime>();
  capabilities = runtime->capabilities();
  graph_control = std::make_shared<const media_audio::RealGraphControl>();
  // One kind of node is enough: with a sink but no source the outputs are filled and the inputs
  // stay empty. With neither, both lists stay empty until a listing from elsewhere fills them.
  if (!graph.sinks.empty() || !graph.sources.empty()) {
    devices = device_lists_of(graph);
  }
  // Both selections read the lists filled just above, so they must come after them. With empty
  // lists they are none.
  selected_output = first_default_entry(devices.outputs);
  selected_input = first_default_entry(devices.inputs);
  dispatcher = os_actions::real_dispatcher();
  input_level_setter = std::make_shared<const WpctlInputLevelSetter>();
  default_device_setter = std::make_shared<const WpctlDefaultDeviceSetter>();
  enumerator = std::make_shared<const media_audio::RealEnumerator>();
  take_stored_mix(SettingsPrefs::load().audio);
}

void AudioPane::take_stored_mix(const AudioPrefs& stored) {
  // The finite check has to come before the clamp, because NaN fails both of its comparisons and
  // would pass through unchanged. So 1.4 becomes 1.0 and -0.2 becomes 0.0, while NaN and either
  // infinity become the centre, 0.5.
  balance = std::isfinite(stored.balance) ? std::clamp(stored.balance, 0.0F, 1.0F) : 0.5F;
  mono = stored.mono_output;
}

// Returns a reference to this same pane, not a new one, so a caller that chains on a temporary
// must move the result out within the same full expression.
AudioPane&& AudioPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

// The records are attached before the takeover, since the changes an earlier page handed over are
// held by the program and not by this new pane.
AudioPane&& AudioPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  take_over_running_changes();
  return std::move(*this);
}

// Text and card are compared together: the same line for another card still rebuilds the page,
// while repeating it for the same card costs nothing.
void AudioPane::say(SoundCard card, std::string line) {
  if (status_line == line && line_card == card) {
    return;
  }
  status_line = std::move(line);
  line_card = card;
  request_rebuild();
}

void AudioPane::show_mic_level(float level) {
  mic_level = level;
  (void)kavo_ui::LocalState<std::string>::write(*mic_activity, microphone_activity_text(level));
}

bool AudioPane::operation_allowed(const AudioOperation& operation) const {
  return PaneFrame::is_current_operation(encode_audio_operation(audio_operation::kind, operation));
}

void AudioPane::finish_operation(const AudioOperation& operation, OperationResult outcome) const {
  // The base class is named because this method hides it: an unqualified call would find only the
  // overload that takes an AudioOperation.
  PaneFrame::finish_operation(encode_audio_operation(audio_operation::kind, operation), std::move(outcome));
}

OperationId AudioPane::record_for(const AudioOperation& operation) const {
  return answering(encode_audio_operation(audio_operation::kind, operation));
}

// Exactly two channels count, so a mono or six-channel default gives false, as does a graph
// without a default sink.
bool AudioPane::default_sink_is_stereo() const {
  const auto* sink = graph.default_sink();
  return sink != nullptr && sink->channels == 2;
}

// The temporary pane lives until the end of this expression, by which time boxed has taken it
// over. Requests are attached before the status step, which already takes over running changes.
std::unique_ptr<kavo_ui::Widget> make_audio_pane(const PaneCells& cells) {
  return kavo_ui::boxed(AudioPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
