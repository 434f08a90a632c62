// Output volume, input level and mute go to the platform; balance and mono
// are preferences of this desktop session, kept in settings.json. A recorded
// value acts only for exactly its own running operation; anything refused or
// failed is written back, so the control shows the applied value again.

#include "panes/audio/audio_keys.hpp"
#include "panes/audio/audio_pane.hpp"

#include "actions/state_values.hpp"
#include "prefs/settings_document.hpp"
#include "text/percent.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>

namespace settings::panes {
namespace {

namespace keys = audio_keys;
using namespace audio_operation;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

constexpr std::string_view dispatch_failed = "audio pane dispatch failed";
constexpr std::string_view prefs_failed = "failed to persist audio prefs";
constexpr std::string_view prefs_failure = "Audio preference could not be saved: ";
// A level closer than this to the applied one is no change.
constexpr float level_threshold = 0.001F;

// The texts of one level: output volume or input level.
struct LevelTexts {
  std::string_view status_prefix;
  std::string_view failure_prefix;
  std::string_view success_prefix;
  std::string_view op;
};

constexpr LevelTexts output_volume_texts = {
    "Volume could not be changed: ", "Output volume could not be changed: ", "Output volume set to ", "set_volume"};
constexpr LevelTexts input_level_texts = {"Input level could not be changed: ",
                                          "Input level could not be changed: ",
                                          "Input level set to ",
                                          "set_input_volume"};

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

// The recorded level when it differs from the applied one by more than the
// threshold.
std::optional<double> changed_level(const StateDocument& document, std::string_view key, float applied) {
  auto recorded = read_state_number(document, ObjId::root(), key);
  if (!recorded || !(std::fabs(static_cast<float>(*recorded) - applied) > level_threshold)) {
    return std::nullopt;
  }
  return recorded;
}

std::optional<bool> changed_flag(const StateDocument& document, std::string_view key, bool applied) {
  auto recorded = read_state_bool(document, ObjId::root(), key);
  return recorded && *recorded != applied ? recorded : std::nullopt;
}

// Stores one member of the audio preferences.
} // namespace

void AudioPane::set_levels(StateDocument& document) {
  struct Level {
    std::string_view key;
    float* applied;
    AudioOperation (*operation)(double);
    std::function<std::expected<void, std::string>(float)> call;
    const LevelTexts* texts;
  };
  const Level levels[] = {
      {keys::volume,
       &volume,
       [](double value) -> AudioOperation { return SetOutputVolume{value}; },
       [this](float percent) { return dispatcher->set_volume(percent); },
       &output_volume_texts},
      {keys::input_volume,
       &input_volume,
       [](double value) -> AudioOperation { return SetInputVolume{value}; },
       [this](float percent) { return input_level_setter->run(percent); },
       &input_level_texts},
  };
  for (const auto& level : levels) {
    auto recorded = changed_level(document, level.key, *level.applied);
    if (!recorded) {
      continue;
    }
    const float value = static_cast<float>(*recorded);
    // The gate sees the value as it was requested, not its 32-bit neighbour.
    const AudioOperation operation = level.operation(*recorded);
    if (!operation_allowed(operation)) {
      put_state(document, level.key, ScalarValue::f64(*level.applied));
      continue;
    }
    // The percent is taken from the requested value, so that 0.3 reaches the
    // platform as 30, not as the percent of 0.3's 32-bit neighbour.
    auto called = level.call(static_cast<float>(std::clamp(*recorded, 0.0, 1.0) * 100.0));
    if (!called) {
      const std::string& error = called.error();
      put_state(document, level.key, ScalarValue::f64(*level.applied));
      status_line = std::string(level.texts->status_prefix) + error;
      request_rebuild();
      finish_operation(operation, std::unexpected(std::string(level.texts->failure_prefix) + error));
      logging::warn(audio_log_module, dispatch_failed, {{"op", std::string(level.texts->op)}, {"error", error}});
      continue;
    }
    *level.applied = value;
    input_level_set = input_level_set || (level.applied == &input_volume && wpctl_results.has_value());
    finish_operation(operation, percent_text(level.texts->success_prefix, value));
  }

  if (auto recorded = changed_flag(document, keys::muted, muted)) {
    const AudioOperation operation = SetOutputMuted{*recorded};
    if (!operation_allowed(operation)) {
      put_state(document, keys::muted, muted);
      return;
    }
    if (auto called = dispatcher->set_mute(*recorded); !called) {
      put_state(document, keys::muted, muted);
      status_line = "Mute could not be changed: " + called.error();
      request_rebuild();
      finish_operation(operation, std::unexpected("Output mute could not be changed: " + called.error()));
      logging::warn(audio_log_module, dispatch_failed, {{"op", "set_mute"}, {"error", called.error()}});
      return;
    }
    muted = *recorded;
    finish_operation(operation, muted_text(muted));
  }
}

void AudioPane::set_balance_and_mono(StateDocument& document) {
  auto persist_failed =
      [&](std::string_view key, ScalarValue applied, const AudioOperation& operation, const std::string& error) {
        logging::warn(audio_log_module, prefs_failed, {{"op", "audio_prefs_save"}, {"error", error}});
        put_state(document, key, std::move(applied));
        finish_operation(operation, std::unexpected(std::string(prefs_failure) + error));
      };

  if (auto recorded = changed_level(document, keys::balance, balance)) {
    const float value = std::clamp(static_cast<float>(*recorded), 0.0F, 1.0F);
    const AudioOperation operation = SetBalance{std::clamp(*recorded, 0.0, 1.0)};
    if (!operation_allowed(operation)) {
      put_state(document, keys::balance, ScalarValue::f64(balance));
    } else if (auto saved =
                   save_prefs_section(&SettingsPrefs::audio, [&](AudioPrefs& prefs) { prefs.balance = value; });
               !saved) {
      persist_failed(keys::balance, ScalarValue::f64(balance), operation, saved.error());
    } else {
      balance = value;
      finish_operation(operation, percent_text(balance_prefix, value));
    }
  }

  if (auto recorded = changed_flag(document, keys::mono, mono)) {
    const AudioOperation operation = SetMono{*recorded};
    if (!operation_allowed(operation)) {
      put_state(document, keys::mono, mono);
    } else if (auto saved =
                   save_prefs_section(&SettingsPrefs::audio, [&](AudioPrefs& prefs) { prefs.mono_output = *recorded; });
               !saved) {
      persist_failed(keys::mono, mono, operation, saved.error());
    } else {
      mono = *recorded;
      finish_operation(operation, mono_text(mono));
      status_line = mono ? "Mono output is active for this desktop session."
                         : "Mono output is off; the physical output is restored.";
      request_rebuild();
    }
  }
}

// A request whose value already held was left alone by the handlers and
// still runs: it ends with the message its change would have given.
void AudioPane::answer_unchanged_request() {
  if (!taken_request) {
    return;
  }
  auto message = std::visit(
      [](const auto& request) -> std::optional<std::string> {
        using T = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<T, SetOutputVolume>) {
          return percent_text(output_volume_texts.success_prefix, static_cast<float>(request.value));
        } else if constexpr (std::is_same_v<T, SetInputVolume>) {
          return percent_text(input_level_texts.success_prefix, static_cast<float>(request.value));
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
