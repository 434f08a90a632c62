#pragma once
// The "Input sources" card: one row per configured source with its move and
// remove buttons, then the picker that adds a source, or the note that no
// more can be active.

#include "input_sources/keyboard_layouts.hpp"
#include "prefs/preference_records.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_actions/resource.hpp>

#include <span>

namespace settings::panes {

inline constexpr std::string_view sources_full_caption =
    "Up to four input sources can be active at once, matching the interoperable XKB group limit.";

WidgetBox input_sources_card(const InputPrefs& prefs,
                             std::span<const KeyboardLayoutOption> layouts,
                             const kavo_actions::Resource& section);

} // namespace settings::panes
