// The speaker and microphone tests: a short tone on one channel of the
// default output, and an eight-second level meter of the default input read
// in memory. Both run inside the audio runtime; the pane holds their handles
// and asks them once per sync, so nothing here waits.

#include "panes/audio/audio_names.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <chrono>
#include <cmath>

namespace settings::panes {
namespace {

using namespace audio_names;

constexpr auto meter_length = std::chrono::seconds(8);
// A level that moved less than this is not shown again.
constexpr float level_step = 0.02F;

struct ChannelEntry {
  std::string_view key;
  bool left;
  std::string_view label;
};

constexpr ChannelEntry channel_entries[] = {{keys::test_left, true, "left"}, {keys::test_right, false, "right"}};

} // namespace

void AudioPane::follow_tests() {
  if (speaker_test && !speaker_test->is_running()) {
    speaker_test.reset();
    say(SoundCard::output, "Speaker test finished.");
  }
  if (!mic_test) {
    return;
  }
  const float level = mic_test->level();
  // Only the meter's line follows the level: the page stays.
  if (std::fabs(level - mic_level) >= level_step) {
    show_mic_level(level);
  }
  if (!mic_test->is_running()) {
    mic_test.reset();
    say(SoundCard::input, "Microphone test finished; no audio was saved.");
    request_rebuild();
  }
}

void AudioPane::run_tests(StateDocument& document) {
  if (take_state_flag(document, keys::advanced)) {
    const AudioOperation operation = ToggleDiagnostics{};
    if (!operation_allowed(operation)) {
      // The channel and microphone keys wait for the next run.
      return;
    }
    diagnostics_shown = !diagnostics_shown;
    if (!diagnostics_shown) {
      speaker_test.reset();
    }
    request_rebuild();
    finish_operation(operation,
                     std::string(diagnostics_shown ? "Speaker diagnostics shown." : "Speaker diagnostics hidden."));
  }

  for (const auto& entry : channel_entries) {
    if (!take_state_flag(document, entry.key)) {
      continue;
    }
    const AudioOperation operation = TestChannel{entry.left};
    if (!operation_allowed(operation)) {
      continue;
    }
    // One tone at a time: a new channel stops the one playing.
    speaker_test.reset();
    const auto* sink = graph.default_sink();
    auto started = sink != nullptr && sink->channels == 2
                       ? runtime->start_channel_test(sink->name, entry.left)
                       : media::audio::Started<media::audio::ChannelTestHandle>(
                             std::unexpected(std::string("Speaker test requires a stereo PipeWire sink")));
    const std::string label(entry.label);
    if (!started) {
      say(SoundCard::output, "Could not test the " + label + " speaker: " + started.error());
      finish_operation(operation, std::unexpected(*status_line));
    } else {
      speaker_test = std::move(*started);
      say(SoundCard::output, "Playing a short " + label + "-channel tone…");
      finish_operation(operation, label + " speaker test started.");
    }
    request_rebuild();
  }

  if (take_state_flag(document, keys::mic_test)) {
    const AudioOperation operation = ToggleMicrophoneMeter{};
    if (!operation_allowed(operation)) {
      return;
    }
    request_rebuild();
    if (mic_test) {
      mic_test.reset();
      say(SoundCard::input, "Microphone test stopped; no audio was saved.");
      finish_operation(operation, *status_line);
      return;
    }
    const auto* source = graph.default_source();
    auto started = source != nullptr ? runtime->start_microphone_meter(source->name, meter_length)
                                     : media::audio::Started<media::audio::MeterHandle>(
                                           std::unexpected(std::string("No PipeWire microphone is available")));
    if (!started) {
      say(SoundCard::input, "Could not test the microphone: " + started.error());
      finish_operation(operation, std::unexpected(*status_line));
      return;
    }
    mic_test = std::move(*started);
    show_mic_level(0.0F);
    say(SoundCard::input, "Microphone level test started for eight seconds.");
    finish_operation(operation, *status_line);
  }
}

} // namespace settings::panes
