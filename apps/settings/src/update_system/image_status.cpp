/*
 * Collects what is shown about the installed image by reading a release file and running bootc,
 * journalctl and systemctl as time-limited probes. Both image readers run their own bootc status
 * call and hand its text to the JSON readers, so nothing is cached or shared between them. A probe
 * that cannot run or exits non-zero leaves its own field at its default, and the next probe still
 * goes ahead. Probes run one after another and block the caller: the three in read_image_status
 * can take about 30 seconds at 10 seconds each.
 */
#include "update_system/image_status.hpp"

#include "text/unicode_text.hpp"
#include "update_system/status_document.hpp"
#include "update_system/update_backend.hpp"

#include <os_actions/time.hpp>

#include <fstream>
#include <sstream>

namespace settings {
namespace {

constexpr std::string_view fallback_name = "Kavo (Fedora bootc)";
constexpr std::string_view pretty_name_key = "PRETTY_NAME=";
constexpr std::string_view no_entries = "-- No entries --";
constexpr std::size_t journal_line_limit = 220;

// Strips every copy of the quote from both ends, not one matched pair, so text made only of quotes
// ends up empty. The result is a view into the caller's text.
std::string_view strip_all(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == quote) {
    text.remove_suffix(1);
  }
  return text;
}

std::string pretty_name(const std::filesystem::path& os_release) {
  auto text = read_utf8_text(os_release);
  if (!text) {
    return std::string(fallback_name);
  }
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    auto trimmed = trim_white_space(line);
    if (!trimmed.starts_with(pretty_name_key)) {
      continue;
    }
    auto name = strip_all(strip_all(trimmed.substr(pretty_name_key.size()), '"'), '\'');
    // An empty value such as PRETTY_NAME="" does not end the search; a later line may still supply
    // the name. The view is copied before getline reuses the line it points into.
    if (!name.empty()) {
      return std::string(name);
    }
  }
  return std::string(fallback_name);
}

// The output of a probe that ran and exited 0, read as text.
std::optional<std::string> successful_output(const std::vector<std::string>& command) {
  auto ran = run_system_command(command.front(), {command.begin() + 1, command.end()}, probe_time_limit);
  if (!ran || ran->status != 0) {
    return std::nullopt;
  }
  return decode_utf8_lossy(ran->stdout_bytes);
}

bool boot_confirmation_active() {
  auto probe = run_system_command("systemctl", {"is-enabled", std::string(rollback_confirm_timer)}, probe_time_limit);
  // An unreported state compares unequal to true, so a timer that could not be probed counts as
  // inactive.
  return timer_probe_state(probe) == true;
}

std::string rollback_health(bool protection, const std::optional<std::string>& target) {
  if (protection && target) {
    return "Protected · fallback available: " + *target;
  }
  if (protection) {
    return "Boot confirmation active · no previous image retained yet";
  }
  if (target) {
    return "Fallback available (" + *target + "); automatic confirmation not reported";
  }
  return "Rollback protection state is not reported";
}

} // namespace

OsReleaseInfo read_os_release_info(const std::filesystem::path& os_release) {
  OsReleaseInfo info{pretty_name(os_release), std::nullopt};
  if (auto status = successful_output({"bootc", "status", "--format", "json"})) {
    info.staged = staged_update_label(*status);
  }
  return info;
}

ImageStatus read_image_status(const std::optional<std::string>& rollback_target) {
  ImageStatus image;
  if (auto status = successful_output({"bootc", "status", "--format", "json"})) {
    image.release_notes = release_notes_link(*status);
  }
  if (auto journal = successful_output(
          {"journalctl", "-u", "bootc-fetch-apply-updates.service", "-n", "6", "--output=short-iso", "--no-pager"})) {
    image.journal = journal_lines(*journal);
  }
  image.rollback_health = rollback_health(boot_confirmation_active(), rollback_target);
  return image;
}

std::vector<std::string> journal_lines(std::string_view text) {
  std::vector<std::string> lines;
  auto decoded = decode_utf8_lossy(text);
  std::istringstream split(decoded);
  std::string line;
  while (std::getline(split, line)) {
    auto kept = without_control_characters(line, journal_line_limit);
    // Trimming only decides whether the line is dropped; the stored line keeps its indentation.
    auto trimmed = trim_white_space(kept);
    if (trimmed.empty() || trimmed.find(no_entries) != std::string_view::npos) {
      continue;
    }
    lines.push_back(std::move(kept));
  }
  return lines;
}

std::string update_clock_text() {
  auto date = os_actions::time::now_date().value_or(std::string());
  auto clock = os_actions::time::now_clock(true).value_or(std::string());
  // Trimming removes the joining space when the date or the clock is missing; with both missing
  // the result is empty.
  return std::string(trim_white_space(date + " " + clock));
}

} // namespace settings
