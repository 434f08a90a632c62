#pragma once
// "settings.json": the program's own preference document under the
// configuration root, one section per pane that keeps its preferences here,
// plus the region formats under "locale".
//
// Readers share one parse of the file, made again when the file changed;
// every writer rereads it, changes its own members and writes it back whole
// (atomically, keeping the file's mode), so members it does not own, and
// members of its sections that this version does not know, are kept in
// place. Reading never fails: whatever is missing or broken falls back to
// defaults, member by member.

#include "prefs/preference_records.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace settings {

inline constexpr std::string_view settings_json_file_name = "settings.json";

// The warning of a writer that found a document that does not parse as an
// object and kept it beside the document (fields "path" and "kept") before
// replacing it.
inline constexpr std::string_view unparsable_kept_warning =
    "settings document does not parse as a JSON object; kept a copy before replacing it";

// The error of every writer when the runtime reports no configuration root.
inline constexpr std::string_view no_config_dir_error = "no config dir";

// The configuration root joined with "settings.json"; none without a root.
std::optional<std::filesystem::path> settings_json_path();

struct SettingsPrefs {
  InputPrefs input;
  UpdatePrefs updates;
  AppearancePrefs appearance;
  AudioPrefs audio;
  DisplayPrefs display;
  AccessibilityPrefs accessibility;
  NotificationPrefs notifications;
  PowerPrefs power;

  // The document as stored; the defaults when there is no file or it cannot
  // be read.
  static SettingsPrefs load();

  // Never fails: a member that is missing or does not decode takes its
  // default and the others keep theirs; the input section is also reconciled with older files (the
  // single "natural_scroll" switch, a missing layout list) and its sources
  // normalised.
  static SettingsPrefs parse(std::string_view text);

  // Rereads the file, replaces the eight sections (merged into the stored
  // objects) and writes it back; returns the path written. Fails
  // with "no config dir", an I/O error, or a value that cannot be stored
  // (a non-finite number, text that is not UTF-8); on failure the file is
  // left as it was.
  std::expected<std::filesystem::path, std::string> save() const;

  // The document text that `save` writes over the existing text.
  std::expected<std::string, std::string> to_json_text(std::string_view existing) const;

  bool operator==(const SettingsPrefs&) const = default;
};

// A pane's save of its own section: loads the document, lets `change` edit
// the section, and saves; the section as saved, or the save's error (the
// file then stays as it was).
template <class Section, class Change>
std::expected<Section, std::string> save_prefs_section(Section SettingsPrefs::*section, Change&& change) {
  SettingsPrefs document = SettingsPrefs::load();
  std::forward<Change>(change)(document.*section);
  if (auto saved = document.save(); !saved) {
    return std::unexpected(saved.error());
  }
  return document.*section;
}

// The stored region formats, read member by member; none without a root or
// file, or when "locale" is missing or is no object.
std::optional<Locale> load_locale();
std::optional<Locale> parse_locale(std::string_view text);

// Rereads the file, replaces "locale" and writes it back, keeping every
// other member.
std::expected<std::filesystem::path, std::string> save_locale(const Locale& locale);
std::expected<std::string, std::string> merge_locale_into_json(std::string_view existing, const Locale& locale);

} // namespace settings
