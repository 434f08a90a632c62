#pragma once
// What the Sound pane's handler sources share: the names they use, and the
// rules every change on a worker follows.

#include "panes/audio/audio_keys.hpp"
#include "panes/audio/audio_pane.hpp"

#include "section_list/settings_section.hpp"

#include <kavo_ui/state_document.hpp>
#include <media/audio.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes::audio_names {

namespace keys = audio_keys;
using namespace audio_operation;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;
using namespace media::audio;

// The answer of a change whose worker's channel closed without one.
inline constexpr std::string_view worker_stopped = "the worker stopped without an answer";
// A level or stream volume closer than this to the applied one is no change.
inline constexpr float change_threshold = 0.001F;
// The warning of a preference that could not be saved.
inline constexpr std::string_view prefs_failed = "failed to persist audio prefs";

// What went wrong with a change the program held: the platform's error, or
// the worker's end without an answer; none when it was carried out.
inline std::optional<std::string> answer_error(const StepEnd<LevelAnswer>& end) {
  if (!end) {
    return end.error().why == StepNotRun::Why::write_failed ? end.error().reason : std::string(worker_stopped);
  }
  return *end ? std::nullopt : std::optional(end->error());
}

// The section whose pages show the changes the pane hands over.
inline std::string sound_section_id() {
  return std::string(SettingsSection(SettingsSection::sound).id());
}

} // namespace settings::panes::audio_names
