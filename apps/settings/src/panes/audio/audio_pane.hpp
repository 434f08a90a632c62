#pragma once
// The Sound pane: the output and input devices of the audio graph, output
// volume, mute, balance and mono, the input level, and the speaker and
// microphone tests. Live state is read when the pane is built, what wpctl
// answers on a worker that its first sync starts; the graph is polled for
// devices, streams and cards that come or go. Recorded values are carried
// out only while an audio operation runs, and each handler acts only for
// exactly its own operation. A change that reaches the device is handed over
// to the program, which answers it whatever becomes of the page; a new page
// shows the changes still running, then their result.

#include "operations/audio_operation.hpp"
#include "panes/audio/audio_tool.hpp"
#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"
#include "workers/held_operations.hpp"

#include <channel/channel.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/wake.hpp>
#include <media/audio.hpp>
#include <os_actions/audio.hpp>
#include <os_actions/dispatcher.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace settings::panes {

// What wpctl answers when the pane opens: the input level, and the device
// listing when the graph has no node.
struct WpctlRead {
  float input_level = fallback_input_level;
  std::optional<AudioDeviceLists> listing;
};

// The controls whose changes run on workers, one change each at a time.
enum class LevelControl { output_volume, input_level, mute };

// The cards of the page that show a line of what their controls did.
enum class SoundCard { output, input, capabilities };

// The control a request changes, if it is one of those.
std::optional<LevelControl> level_control_of(const AudioOperation& operation);

// What the platform or wpctl answered to one change.
using LevelAnswer = std::expected<void, std::string>;

// A level change the program holds: the control and the value sent (1 or 0
// for mute). The request it answers is its record's.
struct LevelChange {
  LevelControl control = LevelControl::output_volume;
  double value = 0.0;
};

// A level change handed over: it runs to its answer whether or not the page
// that started it is still there, and a new page takes it over.
using HeldLevel = HeldHandle<LevelChange, LevelAnswer>;

// The volume and mute of the output that has just become the default, read
// on a worker, and the levels the person changed since the read began: for
// those the read is older than what the device now holds.
struct OutputLevelsRead {
  channel::Receiver<std::expected<os_actions::audio::VolumeState, std::string>> levels;
  std::array<bool, 3> changed_since{};
};

// The changes of the audio graph that run on workers: a default device, a
// stream's route, volume or mute, and a card's profile.
enum class GraphChangeKind { output, input, route, stream_volume, stream_mute, profile };

// A graph change the program holds: the stream or card it acts on (0 for
// the default devices), the value recorded for it, and the request it
// carries out, if it was started for one.
struct GraphChange {
  GraphChangeKind kind = GraphChangeKind::output;
  std::uint32_t target = 0;
  // The chosen device's id for a default switch.
  std::uint32_t device = 0;
  // The device description, route label or profile label recorded.
  std::string text;
  float volume = 0.0F;
  bool muted = false;
  std::optional<AudioOperation> operation;
  // A default switch whose device was stored as the preferred one before it
  // started: the preference it replaced, stored again when the switch fails.
  bool preference_saved = false;
  std::optional<std::string> preference_before;
};

// A graph change handed over: a default switch waits for its device to be
// stored as the preferred one; each runs to its answer whether or not the
// page is still there.
using HeldGraphChange = HeldHandle<GraphChange, LevelAnswer>;

// The control and the stream or card (0 for the default devices) that a
// device, stream or profile request changes; none for another request.
std::optional<std::pair<GraphChangeKind, std::uint32_t>> graph_request_control(const AudioOperation& operation);
// The message of such a request whose value already holds.
std::optional<std::string> graph_unchanged_text(const AudioOperation& operation);

// A speaker tone or the microphone meter as the audio runtime started it:
// its handle, or why it could not start.
using ToneStart = media::audio::Started<media::audio::ChannelTestHandle>;
using MeterStart = media::audio::Started<media::audio::MeterHandle>;

// What the microphone meter's line says of a level.
std::string microphone_activity_text(float level);

class AudioPane final : public PaneFrame {
public:
  AudioPane();
  AudioPane(AudioPane&&) = default;
  AudioPane& operator=(AudioPane&&) = default;

  AudioPane&& with_requests(DeviceLocalRequestCell cell) &&;
  AudioPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "AudioPane"; }
  // A running tone or meter is asked at every sync, so its level and its
  // end show without input.
  bool needs_idle_sync() const override { return speaker_test != nullptr || mic_test != nullptr; }

  // The test seam: the output and input devices the pane offers, from the
  // graph or, while it has no node, from wpctl's listing.
  const AudioDeviceLists& device_lists() const { return devices; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  bool operation_allowed(const AudioOperation& operation) const;
  void finish_operation(const AudioOperation& operation, OperationResult outcome) const;
  // The record a change handed over for the operation answers: the request
  // the pane took last while the gate is open for it, else none.
  OperationId record_for(const AudioOperation& operation) const;

  // Output volume, then input level, then mute: each recorded change is
  // handed over unless one of its control runs.
  void set_levels(kavo_ui::StateDocument& document);
  // Hands the change over, answering `record` (`no_operation`: a person's
  // later value, which nobody waits on).
  void start_level_change(LevelControl control, double value, OperationId record);
  // Changes that ended show their answer; the value recorded meanwhile
  // follows.
  void take_level_ends(kavo_ui::StateDocument& document);
  void take_level_end(kavo_ui::StateDocument& document, const HeldLevel& ended);
  double applied_level(LevelControl control) const;
  std::optional<double> wanted_level(const kavo_ui::StateDocument& document, LevelControl control) const;
  void put_back(kavo_ui::StateDocument& document, LevelControl control) const;
  // The control shows the value, mute as 1 or 0.
  void put_level(kavo_ui::StateDocument& document, LevelControl control, double value) const;
  bool level_holds(LevelControl control, double value) const;
  // The control's recorded value, mute as 1 or 0.
  std::optional<double> recorded_level(const kavo_ui::StateDocument& document, LevelControl control) const;
  void take_fresh_levels(const kavo_ui::StateDocument& document);
  void remember_levels(const kavo_ui::StateDocument& document);
  bool keeps_newer_level(const kavo_ui::StateDocument& document, const AudioOperation& request) const;
  // What the page shows while a change of the control runs.
  std::optional<std::string> level_change_text(LevelControl control) const;
  // Balance, then mono.
  void set_balance_and_mono(kavo_ui::StateDocument& document);
  // Balance and mono as the record holds them.
  void take_stored_mix(const AudioPrefs& stored);
  // What the balance or mono control shows for the pane's value: what a
  // failed save puts back.
  StoredValue mix_value(std::string_view key) const;
  // Balance and mono as settings.json holds them, after a write that failed
  // once the pane had taken a value. A device the pane switched to stays:
  // it is the one in use.
  std::vector<StoredValue> values_as_stored() override;
  // The status line, shown in the card of the control it speaks of; the
  // page is built again only when it changed.
  void say(SoundCard card, std::string line);
  // The meter's level, shown by its line alone.
  void show_mic_level(float level);
  // The speaker test controls, the two channels, then the microphone meter.
  void run_tests(kavo_ui::StateDocument& document);
  // A tone's end, and the meter's level and end.
  void follow_tests();
  // The tone or meter whose start the program held, once it answered.
  void take_test_starts();
  // Hands the start over: the runtime is another process.
  void start_tone(bool left, const std::string& sink, OperationId record);
  void start_meter(const std::string& source, OperationId record);

  // The output chooser, then the input chooser.
  void select_devices(kavo_ui::StateDocument& document);
  // Stream routes, volumes and mutes, then card profiles.
  void sync_streams_and_profiles(kavo_ui::StateDocument& document);
  // Writes the route, volume and mute of each stream not seen before.
  void seed_streams(kavo_ui::StateDocument& document);
  void route_stream(kavo_ui::StateDocument& document, const media::audio::AudioStream& stream);
  void set_stream_volume(kavo_ui::StateDocument& document, const media::audio::AudioStream& stream);
  void set_stream_mute(kavo_ui::StateDocument& document, const media::audio::AudioStream& stream);
  void set_card_profile(kavo_ui::StateDocument& document, const media::audio::AudioCard& card);
  bool graph_change_running(GraphChangeKind kind, std::uint32_t target) const;
  // Whether a request for the change's control waits for it to end: that
  // request's value stays recorded, to be carried out next.
  bool request_waits_for(const GraphChange& change) const;
  // The recorded value of the change's key put back to the remembered one.
  void put_back(kavo_ui::StateDocument& document, const GraphChange& change) const;
  // The control of a change taken over from an earlier page shows the value
  // it sets while it runs.
  void show_wanted(kavo_ui::StateDocument& document, const GraphChange& change) const;
  // Stores a default switch's device as the preferred one before the switch
  // starts; the write, none when the device was stored already, or the
  // save's error.
  std::expected<std::optional<file_writer::Write>, std::string> remember_device(GraphChange& change) const;
  // Hands the change over to the program: `job` runs on a worker once
  // `writes` landed.
  void hold_graph_change(GraphChange change, file_writer::Writes writes, std::function<LevelAnswer()> job);
  // Changes that ended show their outcome, which the program answered; one
  // whose write failed shows the stored device again with the page's line.
  void take_graph_ends(kavo_ui::StateDocument& document);
  void take_graph_end(kavo_ui::StateDocument& document, const HeldGraphChange& ended);
  // A change carried out: the pane's record of what is applied follows it.
  void take_graph_success(const GraphChange& change);
  // The changes an earlier page of the section handed over and that still
  // run: this page shows them, then their result.
  void take_over_running_changes();
  void show_running_changes(kavo_ui::StateDocument& document) const;
  // The running request, when it is of type T.
  template <class T> const T* running_request_of() const {
    return running_request ? std::get_if<T>(&*running_request) : nullptr;
  }
  // The stream route label: "Default" unless the stream goes explicitly to
  // another device than the default of its kind.
  std::string stream_route_label(const media::audio::AudioStream& stream) const;
  // A card of the graph shown with its profile chooser or codec rows.
  std::unique_ptr<kavo_ui::Widget> capabilities_card() const;
  std::unique_ptr<kavo_ui::Widget> stream_card(std::string_view title,
                                               const std::vector<media::audio::AudioStream>& streams,
                                               const std::vector<AudioDeviceEntry>& route_choices,
                                               std::string_view empty_text) const;

  // A stereo default output: the balance and mono rows are offered.
  bool default_sink_is_stereo() const;

  // The volume and mute of the output that has just become the default,
  // read on a worker; the page shows them once they arrive.
  void start_output_levels_read();
  void drain_output_levels(kavo_ui::StateDocument& document);

  void start_wpctl_read();
  void drain_wpctl_results(kavo_ui::StateDocument& document);
  void poll_topology(kavo_ui::Instant now);
  void apply_topology(media::audio::AudioGraph fresh);
  void seed(kavo_ui::StateDocument& document);
  void take_request(kavo_ui::StateDocument& document);
  bool write_request(kavo_ui::StateDocument& document, const AudioOperation& operation);
  void run_handlers(kavo_ui::StateDocument& document);
  void answer_unchanged_request();

  AudioDeviceLists devices;
  media::audio::AudioGraph graph;
  std::optional<std::string> selected_output;
  std::optional<std::string> selected_input;
  // None until the first sync, which stands for the construction.
  std::optional<kavo_ui::Instant> last_poll;
  std::shared_ptr<const os_actions::Dispatcher> dispatcher;
  std::shared_ptr<const InputLevelSetter> input_level_setter;
  std::shared_ptr<const DefaultDeviceSetter> default_device_setter;
  std::shared_ptr<const media::audio::GraphControl> graph_control;
  std::shared_ptr<const media::audio::AudioEnumerator> enumerator;
  std::shared_ptr<const media::audio::AudioRuntimeControl> runtime;
  std::set<std::uint32_t> known_streams;
  std::map<std::uint32_t, std::string> stream_routes;
  std::map<std::uint32_t, float> stream_volumes;
  std::map<std::uint32_t, bool> stream_mutes;
  std::map<std::uint32_t, std::string> device_profiles;
  media::audio::AudioCapabilities capabilities;
  float volume = 0.5F;
  float input_volume = fallback_input_level;
  bool muted = false;
  float balance = 0.5F;
  bool mono = false;
  float mic_level = 0.0F;
  // The meter's line, which follows the level without a new page.
  std::shared_ptr<kavo_ui::LocalStateInner<std::string>> mic_activity =
      std::make_shared<kavo_ui::LocalStateInner<std::string>>(microphone_activity_text(0.0F));
  // The card whose control the status line speaks of, and the card of the
  // last save, where a failure of its write that comes later shows.
  SoundCard line_card = SoundCard::output;
  SoundCard saved_card = SoundCard::output;
  bool diagnostics_shown = false;
  // The running tone and meter; dropping a handle stops it.
  std::unique_ptr<media::audio::ChannelTestHandle> speaker_test;
  std::unique_ptr<media::audio::MeterHandle> mic_test;
  // Their starts, until they answer: a start dropped leaves its handle to
  // its record, which stops it as it goes once answered.
  std::optional<HeldAnswer<ToneStart>> tone_start;
  bool tone_left = true;
  std::optional<HeldAnswer<MeterStart>> meter_start;
  // The wpctl read, until it arrives; the input level shows its fallback.
  std::optional<channel::Receiver<WpctlRead>> wpctl_results;
  // A level was set before the read arrived: the read's level is older.
  bool input_level_set = false;
  // The new default output's levels, until they arrive.
  std::optional<OutputLevelsRead> output_levels;

  // The request taken in this sync, answered when its value already held.
  std::optional<AudioOperation> taken_request;
  // The level changes on their way, by control.
  std::array<std::optional<HeldLevel>, 3> level_changes;
  // Each level's recorded value as the pane's last sync left it, and the
  // ones recorded since, as this sync found them.
  std::array<std::optional<double>, 3> seen_levels;
  std::array<std::optional<double>, 3> fresh_levels;
  // The control of the request taken in this sync when its key keeps a newer
  // value the person recorded while the request travelled.
  std::optional<LevelControl> kept_level;
  // A level or mute request that waits for its control's change to answer.
  std::optional<AudioOperation> open_level_request;
  // The graph changes on their way.
  std::vector<HeldGraphChange> graph_changes;
  // The request taken last, while it runs: a lookup by shown text prefers
  // the entry it names.
  std::optional<AudioOperation> running_request;
  // A device, stream or profile request that came while a change of its
  // control ran: it is answered once that control is free.
  std::optional<AudioOperation> waiting_graph_request;
};

// The name of the first entry marked default.
std::optional<std::string> first_default_entry(const std::vector<AudioDeviceEntry>& entries);

// The device lists of a graph: every sink and every source, in graph order.
AudioDeviceLists device_lists_of(const media::audio::AudioGraph& graph);

} // namespace settings::panes
