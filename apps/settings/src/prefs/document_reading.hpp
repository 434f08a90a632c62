#pragma once
// The program's reading of "settings.json", shared by its readers: one parse
// per change of the file (its inode, size or times, or the program's own
// write). Members that do not read back take their defaults one by one, and
// a writer keeps the file beside itself before it replaces them; members a
// section does not know are written back as they were.

#include "prefs/settings_document.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The warning of a writer whose sections hold members that did not read back,
// or that found a member written twice anywhere in the document (fields
// "path", "kept" and "members"): they are written with their defaults, or
// with the later of the two values only, so the document was kept beside
// itself first.
inline constexpr std::string_view unread_members_kept_warning =
    "settings document has members that do not read back; kept a copy before replacing it";
// The warning of a writer that found a document of a later version (fields
// "path", "kept" and "version"): it is written back as this version's, so it
// was kept beside itself first.
inline constexpr std::string_view newer_version_kept_warning =
    "settings document was written by a newer version; kept a copy before replacing it";
// How a member written twice is named among the members of a warning.
inline constexpr std::string_view written_twice_note = " (written twice)";
// How a section stored as the array of its values is named among them.
inline constexpr std::string_view written_as_array_note = " (written as an array)";

// The warnings of a read (field "path", and "members" or "error").
inline constexpr std::string_view unread_members_warning =
    "settings document has members that do not read back; they take their defaults";
inline constexpr std::string_view unreadable_document_warning =
    "settings document could not be read; its defaults are shown";

// What a read of the document found: the sections, and the members that did
// not read back (their stored value is of the wrong type, out of range, or
// their section is no object), by section.
struct DocumentReading {
  SettingsPrefs prefs;
  std::optional<Locale> locale;
  std::map<std::string, std::vector<std::string>, std::less<>> unread;
  // Members named twice anywhere in the document, sections and members this
  // version does not know included ("notifications.per_app.org.mail"): the
  // later value is read, and any rewrite keeps only that one.
  std::vector<std::string> written_twice;
  // The document's "version" when it is later than this version's.
  std::optional<std::string> newer_version;
  // Sections stored as the array of their members' values ("locale"): their
  // values read, but a rewrite stores them as objects, which a reader that
  // wrote the array may not take, so a writer keeps the document aside first.
  std::vector<std::string> written_as_arrays;
  // The file is there but could not be read: the sections are defaults.
  bool unreadable = false;
};

// The members that did not read back, of the sections given or else of
// every section, then every member written twice, as the warnings name them;
// empty when there are none.
std::string unread_member_list(const DocumentReading& reading,
                               std::optional<std::span<const std::string_view>> sections = std::nullopt);

DocumentReading read_settings_document(std::string_view text);

// The reading of the file as it is now: the last one while the file has not
// changed, else a new parse (a warning names a file that cannot be read or
// holds members that do not read back). Defaults without a root or file.
std::shared_ptr<const DocumentReading> current_reading();

// The program wrote the file: the next reader parses it again.
void forget_current_reading();

} // namespace settings
