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

#include <file_writer/file_writer.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
  // The same, but none when the file is there and cannot be read.
  static std::optional<SettingsPrefs> load_if_readable();

  // Never fails: a member that is missing or does not decode takes its
  // default and the others keep theirs; the input section is also reconciled with older files (the
  // single "natural_scroll" switch, a missing layout list) and its sources
  // normalised.
  static SettingsPrefs parse(std::string_view text);

  // Rereads the file, replaces the eight sections (merged into the stored
  // objects) and queues it to be written back, built on `basis` (the writes
  // whose content this record was read from); returns the write. Fails
  // with "no config dir", an I/O error, or a value that cannot be stored
  // (a non-finite number, text that is not UTF-8); on failure, now or when
  // the write ends, the file is left as it was.
  std::expected<file_writer::Write, std::string> save(const file_writer::Writes& basis = {}) const;

  // The document text that `save` writes over the existing text.
  std::expected<std::string, std::string> to_json_text(std::string_view existing) const;
  // The same with only the sections of the keys replaced.
  std::expected<std::string, std::string> to_json_text(std::string_view existing,
                                                       std::span<const std::string_view> section_keys) const;

  bool operator==(const SettingsPrefs&) const = default;
};

// The key of each section in the document.
template <class Section> constexpr std::string_view prefs_section_key();
template <> constexpr std::string_view prefs_section_key<AudioPrefs>() {
  return "audio";
}
template <> constexpr std::string_view prefs_section_key<DisplayPrefs>() {
  return "display";
}
template <> constexpr std::string_view prefs_section_key<InputPrefs>() {
  return "input";
}
template <> constexpr std::string_view prefs_section_key<PowerPrefs>() {
  return "power";
}
template <> constexpr std::string_view prefs_section_key<UpdatePrefs>() {
  return "updates";
}
template <> constexpr std::string_view prefs_section_key<AppearancePrefs>() {
  return "appearance";
}
template <> constexpr std::string_view prefs_section_key<NotificationPrefs>() {
  return "notifications";
}
template <> constexpr std::string_view prefs_section_key<AccessibilityPrefs>() {
  return "accessibility";
}

// Rereads the document, lets `change` edit the record read from it, and
// queues the document with the sections of the keys replaced, built on
// `basis` and on the writes whose content it read; the other sections stay
// as stored. A change that gives an error writes nothing and the save gives
// that error. The write, or the error of a save that cannot be made.
using PrefsChange = std::function<std::expected<void, std::string>(SettingsPrefs&)>;
std::expected<file_writer::Write, std::string> save_prefs_sections(std::span<const std::string_view> section_keys,
                                                                   const PrefsChange& change,
                                                                   const file_writer::Writes& basis = {});

template <class Section> struct SavedSection {
  Section section;
  file_writer::Write write;
};

// A pane's save of its own section: rereads the document, lets `change` edit
// the section (a change that returns an error writes nothing), and queues the
// save; the section as saved with its write, or the error (the file then
// stays as it was). `basis`: the writes whose content the change was made
// from.
template <class Section, class Change>
std::expected<SavedSection<Section>, std::string>
save_prefs_section(Section SettingsPrefs::*section, Change&& change, const file_writer::Writes& basis = {}) {
  std::optional<Section> saved;
  const std::string_view keys[] = {prefs_section_key<Section>()};
  auto written = save_prefs_sections(
      keys,
      [&](SettingsPrefs& document) -> std::expected<void, std::string> {
        if constexpr (std::is_void_v<decltype(change(document.*section))>) {
          change(document.*section);
        } else if (auto changed = change(document.*section); !changed) {
          return std::unexpected(std::move(changed.error()));
        }
        saved = document.*section;
        return {};
      },
      basis);
  if (!written) {
    return std::unexpected(std::move(written.error()));
  }
  return SavedSection<Section>{std::move(*saved), std::move(*written)};
}

// The stored region formats, read member by member; none without a root or
// file, or when "locale" is missing or is no object.
std::optional<Locale> load_locale();
std::optional<Locale> parse_locale(std::string_view text);

// Rereads the file, replaces "locale" and queues it to be written back,
// keeping every other member; built on `basis`. The write.
std::expected<file_writer::Write, std::string> save_locale(const Locale& locale, const file_writer::Writes& basis = {});
// Rereads the file, lets `change` edit the stored locale (the defaults when
// none is stored) and queues it to be written back; a change that gives an
// error writes nothing. The write.
std::expected<file_writer::Write, std::string>
update_locale(const std::function<std::expected<void, std::string>(Locale&)>& change);
std::expected<std::string, std::string> merge_locale_into_json(std::string_view existing, const Locale& locale);

} // namespace settings
