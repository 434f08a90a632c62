#pragma once
// The look the person chose, as every Kavo app reads it at start: the
// "appearance" object of settings.json in the configuration folder.

#include <kavo_ui/records.hpp>
#include <kavo_ui/theme.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace kavo_ui {

// The look stored in the document text: the named theme ("custom:" names
// the configured theme, an unknown name the dark one), the two scales and
// the two flags. None when the text holds no appearance object that reads
// whole: "theme", "high_contrast", "reduce_motion" and "text_scale" of their
// types, "ui_scale" a number when present, no member given twice.
std::optional<ThemeOverride> parse_stored_look(std::string_view settings_json);

// The look of the configuration folder's settings.json; none without a
// folder, a file or a valid appearance object.
std::optional<ThemeOverride> stored_look();

} // namespace kavo_ui
