// The speaker and microphone tests: a short tone on one channel of the
// default output, and an eight-second level meter of the default input read
// in memory. Both run inside the audio runtime, which another process
// starts: the start is handed over to the program on a worker, and the pane
// holds the handle it gives and asks it once per sync, so nothing here
// waits.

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

std::string_view channel_label(bool left) {
  return left ? "left" : "right";
}

// How a start went: started, or why not.
using StartError = std::expected<void, std::string>;

template <class Handle> StartError start_error(const media::audio::Started<Handle>& started) {
  return started ? StartError() : StartError(std::unexpected(started.error()));
}

// The start's own error, or its worker's end without one.
template <class Start> StartError start_error(const StepEnd<Start>& end) {
  return end ? start_error(*end) : StartError(std::unexpected(end.error().reason));
}

// What the page says of a tone's start.
std::string tone_line(bool left, const StartError& started) {
  const std::string label(channel_label(left));
  return started ? "Playing a short " + label + "-channel tone…"
                 : "Could not test the " + label + " speaker: " + started.error();
}

std::string meter_line(const StartError& started) {
  return started ? "Microphone level test started for eight seconds."
                 : "Could not test the microphone: " + started.error();
}

template <class Start> Start start_fault(WorkerFault fault) {
  return std::unexpected(std::move(fault.text));
}

} // namespace

void AudioPane::follow_tests() {
  if (speaker_test && !speaker_test->is_running()) {
    speaker_test.reset();
    say(SoundCard::output, "Speaker test finished.");
  }
  if (mic_test) {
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
  // A tone or meter that has just started is first asked at the next sync.
  take_test_starts();
}

void AudioPane::take_test_starts() {
  if (tone_start) {
    auto received = tone_start->try_recv();
    if (received || received.error() == channel::TryRecvError::disconnected) {
      tone_start.reset();
      auto started = received ? std::move(*received) : ToneStart(std::unexpected(std::string(worker_stopped)));
      say(SoundCard::output, tone_line(tone_left, start_error(started)));
      if (started) {
        speaker_test = std::move(*started);
      }
    }
  }
  if (meter_start) {
    auto received = meter_start->try_recv();
    if (received || received.error() == channel::TryRecvError::disconnected) {
      meter_start.reset();
      auto started = received ? std::move(*received) : MeterStart(std::unexpected(std::string(worker_stopped)));
      if (started) {
        mic_test = std::move(*started);
        show_mic_level(0.0F);
      }
      say(SoundCard::input, meter_line(start_error(started)));
      request_rebuild();
    }
  }
}

void AudioPane::start_tone(bool left, const std::string& sink, OperationId record) {
  auto job = [runtime = runtime, sink, left] { return runtime->start_channel_test(sink, left); };
  tone_left = left;
  tone_start.emplace(operations->hold_answer(
      record,
      HeldPlan<std::monostate, ToneStart>{
          sound_section_id(),
          {},
          {},
          step_on_worker<ToneStart>(workers, "audio-tone", std::move(job), start_fault<ToneStart>),
          [left](std::monostate&, const StepEnd<ToneStart>& end) -> HeldOutcome {
            const auto started = start_error(end);
            if (started) {
              return std::string(channel_label(left)) + " speaker test started.";
            }
            return std::unexpected(tone_line(left, started));
          }}));
}

void AudioPane::start_meter(const std::string& source, OperationId record) {
  auto job = [runtime = runtime, source] { return runtime->start_microphone_meter(source, meter_length); };
  meter_start.emplace(operations->hold_answer(
      record,
      HeldPlan<std::monostate, MeterStart>{
          sound_section_id(),
          {},
          {},
          step_on_worker<MeterStart>(workers, "audio-meter", std::move(job), start_fault<MeterStart>),
          [](std::monostate&, const StepEnd<MeterStart>& end) -> HeldOutcome {
            const auto started = start_error(end);
            if (started) {
              return meter_line(started);
            }
            return std::unexpected(meter_line(started));
          }}));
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
      tone_start.reset();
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
    tone_start.reset();
    request_rebuild();
    const auto* sink = graph.default_sink();
    if (sink == nullptr || sink->channels != 2) {
      say(SoundCard::output,
          tone_line(entry.left, std::unexpected(std::string("Speaker test requires a stereo PipeWire sink"))));
      finish_operation(operation, std::unexpected(*status_line));
      continue;
    }
    start_tone(entry.left, sink->name, record_for(operation));
  }

  if (take_state_flag(document, keys::mic_test)) {
    const AudioOperation operation = ToggleMicrophoneMeter{};
    if (!operation_allowed(operation)) {
      return;
    }
    request_rebuild();
    if (mic_test || meter_start) {
      mic_test.reset();
      meter_start.reset();
      say(SoundCard::input, "Microphone test stopped; no audio was saved.");
      finish_operation(operation, *status_line);
      return;
    }
    const auto* source = graph.default_source();
    if (source == nullptr) {
      say(SoundCard::input, meter_line(std::unexpected(std::string("No PipeWire microphone is available"))));
      finish_operation(operation, std::unexpected(*status_line));
      return;
    }
    start_meter(source->name, record_for(operation));
  }
}

} // namespace settings::panes
