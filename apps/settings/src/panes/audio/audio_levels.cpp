// Output volume, input level and mute go to the platform on workers the
// program holds, one change per control at a time; balance and mono are
// preferences of this desktop session, kept in settings.json. A recorded
// value starts a change only for exactly its own running operation; anything
// refused or failed is written back, so the control shows the applied value
// again.

#include "panes/audio/audio_names.hpp"
#include "panes/frame/save_failure.hpp"

#include "actions/state_values.hpp"
#include "prefs/settings_document.hpp"
#include "text/percent.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace settings::panes {
namespace {

using namespace audio_names;

constexpr std::string_view dispatch_failed = "audio pane dispatch failed";

// What one control shows and reports about its changes.
struct LevelTexts {
  std::string_view key;
  std::string_view status_prefix;
  std::string_view failure_prefix;
  std::string_view success_prefix;
  std::string_view op;
  std::string_view thread;
};

constexpr LevelTexts level_texts[] = {
    {keys::volume,
     "Volume could not be changed: ",
     "Output volume could not be changed: ",
     "Output volume set to ",
     "set_volume",
     "audio-volume"},
    {keys::input_volume,
     "Input level could not be changed: ",
     "Input level could not be changed: ",
     "Input level set to ",
     "set_input_volume",
     "audio-input"},
    {keys::muted, "Mute could not be changed: ", "Output mute could not be changed: ", "", "set_mute", "audio-mute"},
};

const LevelTexts& texts_of(LevelControl control) {
  return level_texts[static_cast<std::size_t>(control)];
}

std::string percent_text(std::string_view prefix, float level) {
  return std::string(prefix) + std::to_string(whole_percent(level)) + "%.";
}

std::string muted_text(bool muted) {
  return muted ? "Output muted." : "Output unmuted.";
}

std::string mono_text(bool enabled) {
  return enabled ? "Mono output enabled." : "Mono output disabled.";
}

constexpr std::string_view balance_prefix = "Output balance set to ";

// The message of a change of `control` to `value`.
std::string applied_text(LevelControl control, double value) {
  if (control == LevelControl::mute) {
    return muted_text(value != 0.0);
  }
  return percent_text(texts_of(control).success_prefix, static_cast<float>(value));
}

// The operation that carries out `value` on `control`.
AudioOperation operation_of(LevelControl control, double value) {
  switch (control) {
  case LevelControl::output_volume:
    return SetOutputVolume{value};
  case LevelControl::input_level:
    return SetInputVolume{value};
  case LevelControl::mute:
    break;
  }
  return SetOutputMuted{value != 0.0};
}

// The recorded level when it differs from the applied one by more than the
// threshold.
std::optional<double> changed_level(const StateDocument& document, std::string_view key, float applied) {
  auto recorded = read_state_number(document, ObjId::root(), key);
  if (!recorded || !(std::fabs(static_cast<float>(*recorded) - applied) > change_threshold)) {
    return std::nullopt;
  }
  return recorded;
}

// The value a level or mute request asks for, mute as 1 or 0.
double level_value_of(const AudioOperation& operation) {
  if (const auto* volume = std::get_if<SetOutputVolume>(&operation)) {
    return volume->value;
  }
  if (const auto* input = std::get_if<SetInputVolume>(&operation)) {
    return input->value;
  }
  return std::get<SetOutputMuted>(operation).muted ? 1.0 : 0.0;
}

constexpr LevelControl level_controls[] = {LevelControl::output_volume, LevelControl::input_level, LevelControl::mute};

std::optional<bool> changed_flag(const StateDocument& document, std::string_view key, bool applied) {
  auto recorded = read_state_bool(document, ObjId::root(), key);
  return recorded && *recorded != applied ? recorded : std::nullopt;
}

// The answer of a level change once it ended, whatever became of its page.
HeldOutcome level_outcome(const LevelChange& change, const StepEnd<LevelAnswer>& end) {
  const auto& texts = texts_of(change.control);
  if (auto error = answer_error(end)) {
    logging::warn(audio_log_module, dispatch_failed, {{"op", std::string(texts.op)}, {"error", *error}});
    return std::unexpected(std::string(texts.failure_prefix) + *error);
  }
  return applied_text(change.control, change.value);
}

} // namespace

std::optional<LevelControl> level_control_of(const AudioOperation& operation) {
  if (std::holds_alternative<SetOutputVolume>(operation)) {
    return LevelControl::output_volume;
  }
  if (std::holds_alternative<SetInputVolume>(operation)) {
    return LevelControl::input_level;
  }
  if (std::holds_alternative<SetOutputMuted>(operation)) {
    return LevelControl::mute;
  }
  return std::nullopt;
}

double AudioPane::applied_level(LevelControl control) const {
  switch (control) {
  case LevelControl::output_volume:
    return volume;
  case LevelControl::input_level:
    return input_volume;
  case LevelControl::mute:
    break;
  }
  return muted ? 1.0 : 0.0;
}

// The value recorded for `control` when it differs from the applied one.
std::optional<double> AudioPane::wanted_level(const StateDocument& document, LevelControl control) const {
  const auto& texts = texts_of(control);
  if (control == LevelControl::mute) {
    auto recorded = changed_flag(document, texts.key, muted);
    return recorded ? std::optional(*recorded ? 1.0 : 0.0) : std::nullopt;
  }
  return changed_level(document, texts.key, static_cast<float>(applied_level(control)));
}

void AudioPane::put_back(StateDocument& document, LevelControl control) const {
  put_level(document, control, applied_level(control));
}

void AudioPane::put_level(StateDocument& document, LevelControl control, double value) const {
  const auto& key = texts_of(control).key;
  if (control == LevelControl::mute) {
    put_state(document, key, value != 0.0);
  } else {
    put_state(document, key, ScalarValue::f64(value));
  }
}

bool AudioPane::level_holds(LevelControl control, double value) const {
  if (control == LevelControl::mute) {
    return (value != 0.0) == muted;
  }
  return !(std::fabs(static_cast<float>(value) - static_cast<float>(applied_level(control))) > change_threshold);
}

std::optional<double> AudioPane::recorded_level(const StateDocument& document, LevelControl control) const {
  const auto& key = texts_of(control).key;
  if (control == LevelControl::mute) {
    auto recorded = read_state_bool(document, ObjId::root(), key);
    return recorded ? std::optional(*recorded ? 1.0 : 0.0) : std::nullopt;
  }
  return read_state_number(document, ObjId::root(), key);
}

void AudioPane::take_fresh_levels(const StateDocument& document) {
  for (auto control : level_controls) {
    const auto index = static_cast<std::size_t>(control);
    auto recorded = recorded_level(document, control);
    fresh_levels[index] = recorded != seen_levels[index] ? recorded : std::nullopt;
  }
}

void AudioPane::remember_levels(const StateDocument& document) {
  for (auto control : level_controls) {
    seen_levels[static_cast<std::size_t>(control)] = recorded_level(document, control);
  }
}

// A held arrow key records its next step while the first one's request is on
// its way, and the busy runner refuses that step: written over by the
// request, the step would be lost and the slider would jump back. A value
// recorded since the pane's last sync is kept instead and follows the
// request's change (or the running one, which the request then waits for);
// one the pane saw before is older than the request.
bool AudioPane::keeps_newer_level(const StateDocument& document, const AudioOperation& request) const {
  auto control = level_control_of(request);
  if (!control) {
    return false;
  }
  const auto& fresh = fresh_levels[static_cast<std::size_t>(*control)];
  return fresh && recorded_level(document, *control) == fresh && *fresh != level_value_of(request);
}

void AudioPane::set_levels(StateDocument& document) {
  for (auto control : level_controls) {
    if (level_changes[static_cast<std::size_t>(control)]) {
      // The running change's end starts the next with what is wanted then.
      continue;
    }
    auto recorded = wanted_level(document, control);
    if (kept_level == control && taken_request) {
      // The request's own value first, and the newer one follows its end;
      // when its own value already holds, the newer one answers it.
      const double requested = level_value_of(*taken_request);
      const OperationId record = record_for(*taken_request);
      if (!level_holds(control, requested)) {
        start_level_change(control, requested, record);
      } else if (recorded) {
        start_level_change(control, *recorded, record);
      }
      continue;
    }
    if (!recorded) {
      continue;
    }
    // The gate sees the value as it was requested, not its 32-bit neighbour.
    const AudioOperation operation = operation_of(control, *recorded);
    if (!operation_allowed(operation)) {
      put_back(document, control);
      continue;
    }
    start_level_change(control, *recorded, record_for(operation));
  }
}

// The platform and wpctl are other processes: the call runs on a worker the
// program holds, and the control keeps the wanted value until it ends.
void AudioPane::start_level_change(LevelControl control, double value, OperationId record) {
  if (output_levels) {
    output_levels->changed_since[static_cast<std::size_t>(control)] = true;
  }
  request_rebuild();
  // The percent is taken from the requested value, so that 0.3 reaches the
  // platform as 30, not as the percent of 0.3's 32-bit neighbour.
  const auto percent = static_cast<float>(std::clamp(value, 0.0, 1.0) * 100.0);
  auto job = [control, value, percent, dispatcher = dispatcher, setter = input_level_setter]() -> LevelAnswer {
    switch (control) {
    case LevelControl::output_volume:
      return dispatcher->set_volume(percent);
    case LevelControl::input_level:
      return setter->run(percent);
    case LevelControl::mute:
      break;
    }
    return dispatcher->set_mute(value != 0.0);
  };
  level_changes[static_cast<std::size_t>(control)] = operations->hold(
      record,
      HeldPlan<LevelChange, LevelAnswer>{sound_section_id(),
                                         LevelChange{control, value},
                                         {},
                                         step_on_worker<LevelAnswer>(workers,
                                                                     std::string(texts_of(control).thread),
                                                                     std::move(job),
                                                                     [](WorkerFault fault) -> LevelAnswer {
                                                                       return std::unexpected(std::move(fault.text));
                                                                     }),
                                         level_outcome});
}

void AudioPane::start_output_levels_read() {
  using Read = std::expected<os_actions::audio::VolumeState, std::string>;
  auto [sender, receiver] = channel::make_channel<Read>();
  output_levels.emplace(OutputLevelsRead{std::move(receiver)});
  workers.start(
      "audio-levels",
      std::move(sender),
      [] { return os_actions::audio::get_volume_state(); },
      [](WorkerFault fault) -> Read { return std::unexpected(std::move(fault.text)); });
}

// A level the person changed since the read began, or is changing, keeps
// their value: its change reaches the new default output anyway.
void AudioPane::drain_output_levels(StateDocument& document) {
  if (!output_levels) {
    return;
  }
  auto received = output_levels->levels.try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  const auto changed_since = output_levels->changed_since;
  output_levels.reset();
  if (!received || !*received) {
    logging::warn(audio_log_module,
                  "could not read the output levels",
                  {{"op", "get_volume_state"}, {"error", received ? received->error() : std::string(worker_stopped)}});
    return;
  }
  const auto kept = [&](LevelControl control) {
    const auto index = static_cast<std::size_t>(control);
    return changed_since[index] || level_changes[index].has_value();
  };
  if (!kept(LevelControl::output_volume)) {
    volume = (*received)->volume;
    put_back(document, LevelControl::output_volume);
  }
  // The slider and the switch show them through the document: the page stays.
  if (!kept(LevelControl::mute)) {
    muted = (*received)->muted;
    put_back(document, LevelControl::mute);
  }
}

void AudioPane::take_level_ends(StateDocument& document) {
  for (auto& held : level_changes) {
    if (held && held->ended()) {
      const HeldLevel ended = *std::exchange(held, std::nullopt);
      take_level_end(document, ended);
    }
  }
}

void AudioPane::take_level_end(StateDocument& document, const HeldLevel& ended) {
  const LevelControl control = ended.change().control;
  const double value = ended.change().value;
  request_rebuild();
  // A request of this control that came while the change ran: the next
  // change answers it, or, when none is wanted, its value holds.
  OperationId waiting = no_operation;
  if (open_level_request && level_control_of(*open_level_request) == control) {
    waiting = record_for(*open_level_request);
    open_level_request.reset();
  }
  if (auto error = answer_error(ended.end())) {
    say(control == LevelControl::input_level ? SoundCard::input : SoundCard::output,
        std::string(texts_of(control).status_prefix) + *error);
    if (waiting == no_operation) {
      put_back(document, control);
      return;
    }
  } else {
    switch (control) {
    case LevelControl::output_volume:
      volume = static_cast<float>(value);
      break;
    case LevelControl::input_level:
      input_volume = static_cast<float>(value);
      input_level_set = input_level_set || wpctl_results.has_value();
      break;
    case LevelControl::mute:
      muted = value != 0.0;
      break;
    }
  }
  // Values recorded meanwhile (a drag, a run of key steps, a request) are
  // merged into one next change, to the latest.
  if (auto wanted = wanted_level(document, control)) {
    start_level_change(control, *wanted, waiting);
  } else if (waiting != no_operation) {
    finish_request(waiting, applied_text(control, applied_level(control)));
  }
}

std::optional<std::string> AudioPane::level_change_text(LevelControl control) const {
  const auto& pending = level_changes[static_cast<std::size_t>(control)];
  if (!pending) {
    return std::nullopt;
  }
  const double value = pending->change().value;
  switch (control) {
  case LevelControl::output_volume:
    return "Setting output volume to " + std::to_string(whole_percent(static_cast<float>(value))) + "%…";
  case LevelControl::input_level:
    return "Setting input level to " + std::to_string(whole_percent(static_cast<float>(value))) + "%…";
  case LevelControl::mute:
    break;
  }
  return value != 0.0 ? "Muting output…" : "Unmuting output…";
}

StoredValue AudioPane::mix_value(std::string_view key) const {
  if (key == keys::balance) {
    return {std::string(keys::balance), ScalarValue::f64(balance)};
  }
  return {std::string(keys::mono), mono};
}

std::vector<StoredValue> AudioPane::values_as_stored() {
  // The failure shows in the card of the control whose save it was.
  line_card = saved_card;
  take_stored_mix(SettingsPrefs::load().audio);
  return {mix_value(keys::balance), mix_value(keys::mono)};
}

void AudioPane::set_balance_and_mono(StateDocument& document) {
  auto persist_failed = [&](std::string_view key, const AudioOperation& operation, const std::string& error) {
    logging::warn(audio_log_module, prefs_failed, {{"op", "audio_prefs_save"}, {"error", error}});
    report_save_failure(document, error, {mix_value(key)});
    line_card = SoundCard::output;
    finish_operation(operation, std::unexpected(std::string(setting_not_saved_prefix) + error));
  };

  if (auto recorded = changed_level(document, keys::balance, balance)) {
    const float value = std::clamp(static_cast<float>(*recorded), 0.0F, 1.0F);
    const AudioOperation operation = SetBalance{std::clamp(*recorded, 0.0, 1.0)};
    if (!operation_allowed(operation)) {
      put_state(document, keys::balance, ScalarValue::f64(balance));
    } else if (auto saved = save_prefs_section(
                   &SettingsPrefs::audio, [&](AudioPrefs& prefs) { prefs.balance = value; }, saves_basis());
               !saved) {
      persist_failed(keys::balance, operation, saved.error());
    } else {
      saved_card = SoundCard::output;
      report_saved(document, saved->write);
      balance = value;
      finish_operation(operation, percent_text(balance_prefix, value));
    }
  }

  if (auto recorded = changed_flag(document, keys::mono, mono)) {
    const AudioOperation operation = SetMono{*recorded};
    if (!operation_allowed(operation)) {
      put_state(document, keys::mono, mono);
    } else if (auto saved = save_prefs_section(
                   &SettingsPrefs::audio, [&](AudioPrefs& prefs) { prefs.mono_output = *recorded; }, saves_basis());
               !saved) {
      persist_failed(keys::mono, operation, saved.error());
    } else {
      saved_card = SoundCard::output;
      report_saved(document, saved->write);
      mono = *recorded;
      finish_operation(operation, mono_text(mono));
      say(SoundCard::output,
          mono ? "Mono output is active for this desktop session."
               : "Mono output is off; the physical output is restored.");
      request_rebuild();
    }
  }
}

// A request whose value already held was left alone by the handlers and
// still runs: it ends with the message its change would have given. A level
// request whose control has a change running ends with that change's answer.
void AudioPane::answer_unchanged_request() {
  if (taken_request && graph_request_control(*taken_request)) {
    waiting_graph_request = std::exchange(taken_request, std::nullopt);
  }
  if (waiting_graph_request) {
    // A change the handlers started for it, or one of its control that
    // already ran, answers it; else its value already held.
    auto [kind, target] = *graph_request_control(*waiting_graph_request);
    if (!operation_allowed(*waiting_graph_request)) {
      waiting_graph_request.reset();
    } else if (!graph_change_running(kind, target)) {
      finish_operation(*waiting_graph_request, *graph_unchanged_text(*waiting_graph_request));
      waiting_graph_request.reset();
    }
  }
  if (!taken_request) {
    return;
  }
  if (auto control = level_control_of(*taken_request)) {
    if (level_changes[static_cast<std::size_t>(*control)]) {
      // One handed over already answers with its change.
      if (operation_allowed(*taken_request)) {
        open_level_request = taken_request;
      }
      return;
    }
  }
  auto message = std::visit(
      [](const auto& request) -> std::optional<std::string> {
        using T = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<T, SetOutputVolume>) {
          return applied_text(LevelControl::output_volume, request.value);
        } else if constexpr (std::is_same_v<T, SetInputVolume>) {
          return applied_text(LevelControl::input_level, request.value);
        } else if constexpr (std::is_same_v<T, SetOutputMuted>) {
          return muted_text(request.muted);
        } else if constexpr (std::is_same_v<T, SetBalance>) {
          return percent_text(balance_prefix, std::clamp(static_cast<float>(request.value), 0.0F, 1.0F));
        } else if constexpr (std::is_same_v<T, SetMono>) {
          return mono_text(request.enabled);
        } else {
          return std::nullopt;
        }
      },
      *taken_request);
  if (message) {
    finish_operation(*taken_request, std::move(*message));
  }
}

} // namespace settings::panes
