/*
 * Runs systemctl and bootc under time limits and turns their results into settings, labels or
 * messages for the user. Probes read standard output and report "not known" as an empty optional,
 * while most changes pass through change_outcome, which picks the error text. Policy settings take
 * two routes: they are read from the policy file but changed by starting a unit named after the
 * action, so a new value is seen only when the file is read again. The firmware refresh goes
 * through the os_actions calls instead of a command. Nothing is kept between calls.
 */
#include "update_system/update_backend.hpp"

#include "text/unicode_text.hpp"
#include "update_system/status_document.hpp"

#include <bounded_command/bounded_command.hpp>
#include <os_actions/system_path.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/utf8.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace settings {
namespace {

constexpr std::size_t failure_text_limit = 512;
constexpr std::string_view policy_unit_prefix = "kavo-update-policy@";
constexpr std::array<std::string_view, 5> policy_actions = {
    "schedule-system", "schedule-daily", "schedule-weekly", "metered-allow", "metered-avoid"};

std::string trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

// The outcome of a command that changes something: success on status 0, else
// the cleaned standard error, or the operation's own message when that is empty.
std::expected<void, std::string> change_outcome(const std::expected<CommandOutput, std::string>& ran,
                                                std::string_view fallback) {
  // A command that could not run or finish already carries a complete message, so that message is
  // passed on and the fallback is not used.
  if (!ran) {
    return std::unexpected(ran.error());
  }
  if (ran->status == 0) {
    return {};
  }
  auto text = command_failure_text(ran->stderr_bytes);
  return std::unexpected(text.empty() ? std::string(fallback) : text);
}

std::string start_wait_unit_failure(std::string_view unit) {
  return std::string(unit) + " failed";
}

// A non-zero exit counts as no status at all, even if bootc printed something. Lossy decoding
// keeps a stray invalid byte from discarding the rest of the document.
std::optional<std::string> bootc_status_text() {
  auto ran = run_system_command("bootc", {"status", "--format", "json"}, probe_time_limit);
  if (!ran || ran->status != 0) {
    return std::nullopt;
  }
  return decode_utf8_lossy(ran->stdout_bytes);
}

} // namespace

// An error here means that the command gave no usable result. A command that ran and exited
// non-zero is still a value, so each caller must look at the status or the output itself.
std::expected<CommandOutput, std::string>
run_system_command(std::string_view program, const std::vector<std::string>& args, std::uint64_t time_limit_seconds) {
  auto ran = bounded_command::run(
      program, args, std::nullopt, bounded_command::default_output_cap, std::chrono::seconds(time_limit_seconds));
  if (!ran) {
    return std::unexpected(std::string(program) + " command failed: " + ran.error().display());
  }
  return CommandOutput{std::move(ran->stdout_bytes), std::move(ran->stderr_bytes), ran->status};
}

std::string command_failure_text(std::string_view bytes) {
  auto cleaned = without_control_characters(decode_utf8_lossy(bytes), failure_text_limit, U"\t\n");
  // Trimming follows the cut, so the result can be shorter than the limit. Standard error holding
  // only white space becomes empty, which lets change_outcome choose its fallback.
  return trimmed(cleaned);
}

// The printed word decides because "systemctl is-enabled" also exits non-zero for a disabled
// timer, which is a valid answer. Trimming removes the line feed after the word. Other states,
// such as "static" or "masked", are left unreported rather than taken as off.
std::optional<bool> timer_probe_state(const std::expected<CommandOutput, std::string>& probe) {
  if (!probe) {
    return std::nullopt;
  }
  auto state = trimmed(decode_utf8_lossy(probe->stdout_bytes));
  if (state == "enabled" || state == "enabled-runtime") {
    return true;
  }
  if (state == "disabled") {
    return false;
  }
  return std::nullopt;
}

std::optional<std::string> read_utf8_text(const std::filesystem::path& path) {
  auto text = stored_file::read(path);
  // The text is checked rather than repaired, so a single invalid byte makes the whole file count
  // as unreadable.
  if (!text || !text_forms::is_valid_utf8(*text)) {
    return std::nullopt;
  }
  return std::move(*text);
}

UpdatePolicy read_update_policy(const std::filesystem::path& path) {
  auto text = read_utf8_text(path);
  if (!text) {
    return {};
  }
  UpdatePolicy policy;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // The split is at the first equals sign: "schedule = daily" stores "daily" under "schedule",
    // and "a=b=c" stores "b=c" under "a". Lines without one are skipped, and a repeated key keeps
    // its last value. There is no comment syntax, so "#schedule=daily" is stored under "#schedule"
    // and does not affect the schedule.
    auto equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    auto view = std::string_view(line);
    policy[trimmed(view.substr(0, equals))] = trimmed(view.substr(equals + 1));
  }
  return policy;
}

std::filesystem::path update_policy_path() {
  return os_actions::system_path(update_policy_file);
}

// A missing key, an unknown value and an empty policy all select the system schedule. Values are
// matched exactly, so "Daily" in the file is not "daily".
std::string schedule_label_of(const UpdatePolicy& policy) {
  auto schedule = policy.find("schedule");
  if (schedule != policy.end() && schedule->second == "daily") {
    return std::string(schedule_daily);
  }
  if (schedule != policy.end() && schedule->second == "weekly") {
    return std::string(schedule_weekly);
  }
  return std::string(schedule_system);
}

// Only the exact value "allow" permits metered downloads; a missing key or file means they are
// avoided.
bool metered_allowed_by(const UpdatePolicy& policy) {
  auto metered = policy.find("metered");
  return metered != policy.end() && metered->second == "allow";
}

std::expected<void, std::string> run_update_policy_action(std::string_view action) {
  // The action becomes part of a unit name, so it must match the fixed list before anything is
  // started. For example, "metered-allow" starts "kavo-update-policy@metered-allow.service".
  if (std::find(policy_actions.begin(), policy_actions.end(), action) == policy_actions.end()) {
    return std::unexpected("invalid update policy action");
  }
  auto unit = std::string(policy_unit_prefix) + std::string(action) + ".service";
  // With --wait, systemctl returns once the unit has finished, so its status reflects the unit's
  // own result and not just that it was started.
  return change_outcome(run_system_command("systemctl", {"start", "--wait", unit}, change_time_limit),
                        start_wait_unit_failure(unit));
}

// This does not use change_outcome because there is no fallback text: callers must treat an empty
// error as a failure too.
std::expected<void, std::string> reboot_system() {
  auto ran = run_system_command("systemctl", {"reboot"}, change_time_limit);
  if (!ran) {
    return std::unexpected(ran.error());
  }
  if (ran->status == 0) {
    return {};
  }
  // A refusal that says nothing on standard error is still a failure, with an empty reason.
  return std::unexpected(command_failure_text(ran->stderr_bytes));
}

std::optional<bool> SystemUpdateBackend::automatic_updates_enabled() const {
  return timer_probe_state(
      run_system_command("systemctl", {"is-enabled", std::string(automatic_update_timer)}, probe_time_limit));
}

std::expected<void, std::string> SystemUpdateBackend::set_automatic_updates(bool enabled) const {
  std::string verb = enabled ? "enable" : "disable";
  auto timer = std::string(automatic_update_timer);
  // With --now the timer is also started or stopped at once; enabling or disabling alone would
  // leave its running state as it was.
  return change_outcome(run_system_command("systemctl", {verb, "--now", timer}, change_time_limit),
                        "systemctl " + verb + " " + timer + " failed");
}

// An empty result covers both a failed bootc call and a document that names no previous image;
// callers cannot tell them apart.
std::optional<std::string> SystemUpdateBackend::rollback_target() const {
  auto status = bootc_status_text();
  return status ? rollback_target_label(*status) : std::nullopt;
}

std::expected<void, std::string> SystemUpdateBackend::roll_back() const {
  auto unit = std::string(rollback_service);
  return change_outcome(run_system_command("systemctl", {"start", "--wait", unit}, rollback_time_limit),
                        unit + " failed; see journalctl -u " + unit);
}

// The optional is filled on every call, since an unreadable policy file already reads as the
// system schedule.
std::optional<std::string> SystemUpdateBackend::download_schedule() const {
  return schedule_label_of(read_update_policy(update_policy_path()));
}

// The label is the displayed text and is matched exactly, so the schedule constants must stay the
// same strings that the pane passes back.
std::expected<void, std::string> SystemUpdateBackend::set_download_schedule(std::string_view label) const {
  if (label == schedule_system) {
    return run_update_policy_action("schedule-system");
  }
  if (label == schedule_daily) {
    return run_update_policy_action("schedule-daily");
  }
  if (label == schedule_weekly) {
    return run_update_policy_action("schedule-weekly");
  }
  return std::unexpected("unknown update schedule");
}

std::optional<bool> SystemUpdateBackend::metered_allowed() const {
  return metered_allowed_by(read_update_policy(update_policy_path()));
}

std::expected<void, std::string> SystemUpdateBackend::set_metered_allowed(bool allowed) const {
  return run_update_policy_action(allowed ? "metered-allow" : "metered-avoid");
}

std::expected<void, std::string> SystemUpdateBackend::apply_update() const {
  // The call blocks until the update service ends, for up to 1800 seconds (30 minutes), so it does
  // not belong on a thread that must stay responsive.
  return change_outcome(
      run_system_command("systemctl", {"start", "--wait", std::string(update_service)}, update_time_limit),
      "update service failed; see its system journal");
}

std::expected<FirmwareLists, std::string> SystemUpdateBackend::refresh_firmware() const {
  namespace firmware = os_actions::firmware;
  // The metadata is refreshed first so that the lists are read after it. The first failure ends
  // the sequence, and an update list already fetched is discarded if the history cannot be read.
  if (auto refreshed = firmware::refresh_firmware_metadata(); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  auto updates = firmware::get_firmware_updates();
  if (!updates) {
    return std::unexpected(updates.error());
  }
  auto history = firmware::get_firmware_history();
  if (!history) {
    return std::unexpected(history.error());
  }
  return FirmwareLists{std::move(*updates), std::move(*history)};
}

} // namespace settings
