#pragma once
// The facts about the installed system image, read afresh whenever the pane
// needs them: the release file, bootc's status document, the update service's
// journal and the boot-confirmation timer. Every reader degrades to a value.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct OsReleaseInfo {
  // The operating system's display name; never empty.
  std::string name;
  // The label of an update staged for the next boot.
  std::optional<std::string> staged;

  bool operator==(const OsReleaseInfo&) const = default;
};

struct ImageStatus {
  // The last lines of the update service's journal, cleaned.
  std::vector<std::string> journal;
  // An https link to the image's documentation or release notes.
  std::optional<std::string> release_notes;
  std::optional<std::string> rollback_health;

  bool operator==(const ImageStatus&) const = default;
};

inline constexpr std::string_view os_release_file = "/etc/os-release";
inline constexpr std::string_view rollback_confirm_timer = "kavo-rollback-confirm.timer";

// The PRETTY_NAME of the release file (else "Kavo (Fedora bootc)") and the
// staged update that bootc reports.
OsReleaseInfo read_os_release_info(const std::filesystem::path& os_release);

// The journal, the release-notes link and the rollback health, given the
// label of the image a rollback would return to.
ImageStatus read_image_status(const std::optional<std::string>& rollback_target);

// The journal's lines without control characters, each cut at 220
// characters; blank lines and "-- No entries --" are dropped.
std::vector<std::string> journal_lines(std::string_view text);

// The device's date and 24-hour time, as stored for the last update check.
std::string update_clock_text();

} // namespace settings
