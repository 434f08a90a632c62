#pragma once
// The desktop entries of the system: the applications that "applications"
// folders under $XDG_DATA_HOME and each folder of $XDG_DATA_DIRS announce.
// An entry found in an earlier folder hides one with the same id in a later
// folder, whether or not the earlier one is shown.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop_entry {

struct DesktopEntry {
  // The desktop-file id: the path below "applications" with "/" turned into
  // "-", without ".desktop".
  std::string id;
  // The Flatpak application id, for an entry that a Flatpak exports.
  std::optional<std::string> alternate_id;
  // The untranslated "Name".
  std::string name;

  bool operator==(const DesktopEntry&) const = default;
};

// The entry a file announces; none for one that is hidden, not shown, not an
// application or without a name.
std::optional<DesktopEntry> read_entry(std::string_view id, std::string_view text);

// The shown application entries of the folders, in their order of
// precedence; inside one folder by id. Unreadable folders and files are
// skipped.
std::vector<DesktopEntry> scan(const std::vector<std::filesystem::path>& folders);

// The "applications" folders of the XDG data folders, in their order of precedence.
std::vector<std::filesystem::path> application_folders();

namespace cache {

// `scan` of `application_folders`, taken again only when a folder was added,
// removed or changed since the last scan. Safe from any thread.
std::shared_ptr<const std::vector<DesktopEntry>> cached_scan();

} // namespace cache

} // namespace desktop_entry
