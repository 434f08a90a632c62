#pragma once
// The look the person chose, as every Kavo app reads it at start: the
// "appearance" object of settings.json in the configuration folder.

#include <kavo_ui/records.hpp>
#include <kavo_ui/theme.hpp>
#include <stored_file/stored_file.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace kavo_ui {

// The look stored in the document text: the named theme ("custom:" names
// the configured theme, an unknown name the dark one), the two scales and
// the two flags. None when the text holds no appearance object that reads
// whole: "theme", "high_contrast", "reduce_motion" and "text_scale" of their
// types, "ui_scale" a number when present, no member given twice.
std::optional<ThemeOverride> read_stored_look(std::string_view settings_json);

// The look of the configuration folder's settings.json; none without a
// folder, a file or a valid appearance object.
std::optional<ThemeOverride> stored_look();

// The stored look read again only after settings.json changed (a new file in
// its place, another size or time of change), so a window can look every
// frame at what another window or the person's own save wrote.
class StoredLookReader {
public:
  // The stored look at the first call and after each change since the last
  // call; none while unchanged, and when the changed file holds no valid look.
  std::optional<ThemeOverride> take_changed();

private:
  bool looked = false;
  std::optional<stored_file::Stamp> seen;
};

} // namespace kavo_ui
