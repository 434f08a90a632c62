#pragma once
// The Appearance node of the resource tree: the theme, high contrast,
// reduced motion, text size and UI scale, each written as a setting that the
// Appearance pane takes at its next sync.

#include "prefs/preference_records.hpp"

#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

namespace settings {

// The section node without "open". Current values come from the document,
// else from the stored record; the UI scale's fallback is "100%" whatever is
// stored.
kavo_actions::Resource appearance_section(const kavo_ui::StateDocument& document, const AppearancePrefs& prefs);

} // namespace settings
