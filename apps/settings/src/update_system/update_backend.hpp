#pragma once
// The update back end: everything the Updates pane changes or probes on the
// system. The system is an image-based (bootc) installation; the program never
// writes the update policy file, it only starts the units that do.

#include <os_actions/firmware.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// One command run as the program reads it; status 0 is success.
struct CommandOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  int status = 0;
};

// The update policy file's keys and values, sorted by key.
using UpdatePolicy = std::map<std::string, std::string>;

inline constexpr std::string_view automatic_update_timer = "bootc-fetch-apply-updates.timer";
inline constexpr std::string_view update_service = "kavo-deployment-update.service";
inline constexpr std::string_view rollback_service = "kavo-deployment-rollback.service";
inline constexpr std::string_view update_policy_file = "/var/lib/kavo/update-policy";

inline constexpr std::string_view schedule_system = "System schedule";
inline constexpr std::string_view schedule_daily = "Daily";
inline constexpr std::string_view schedule_weekly = "Weekly";
inline constexpr std::array<std::string_view, 3> schedule_labels = {schedule_system, schedule_daily, schedule_weekly};

// Time limits of the commands, in seconds.
inline constexpr std::uint64_t probe_time_limit = 10;
inline constexpr std::uint64_t change_time_limit = 30;
inline constexpr std::uint64_t rollback_time_limit = 300;
inline constexpr std::uint64_t update_time_limit = 1800;

struct FirmwareLists {
  std::vector<os_actions::firmware::FirmwareUpdate> updates;
  std::vector<os_actions::firmware::FirmwareHistoryEntry> history;
};

// The ten operations, in slot order. Each blocks until its command ends or its
// time limit runs out; an error is the message shown to the user.
class UpdateBackend {
public:
  virtual ~UpdateBackend() = default;

  // On, off, or not reported.
  virtual std::optional<bool> automatic_updates_enabled() const = 0;
  virtual std::expected<void, std::string> set_automatic_updates(bool enabled) const = 0;
  // The label of the image a rollback would return to.
  virtual std::optional<std::string> rollback_target() const = 0;
  virtual std::expected<void, std::string> roll_back() const = 0;
  virtual std::optional<std::string> download_schedule() const = 0;
  virtual std::expected<void, std::string> set_download_schedule(std::string_view label) const = 0;
  virtual std::optional<bool> metered_allowed() const = 0;
  virtual std::expected<void, std::string> set_metered_allowed(bool allowed) const = 0;
  // The update check: the update service stages what it finds for the next boot.
  virtual std::expected<void, std::string> apply_update() const = 0;
  virtual std::expected<FirmwareLists, std::string> refresh_firmware() const = 0;
};

// The back end over systemctl, bootc and the firmware service. It holds no
// state, so any thread may call it.
class SystemUpdateBackend final : public UpdateBackend {
public:
  std::optional<bool> automatic_updates_enabled() const override;
  std::expected<void, std::string> set_automatic_updates(bool enabled) const override;
  std::optional<std::string> rollback_target() const override;
  std::expected<void, std::string> roll_back() const override;
  std::optional<std::string> download_schedule() const override;
  std::expected<void, std::string> set_download_schedule(std::string_view label) const override;
  std::optional<bool> metered_allowed() const override;
  std::expected<void, std::string> set_metered_allowed(bool allowed) const override;
  std::expected<void, std::string> apply_update() const override;
  std::expected<FirmwareLists, std::string> refresh_firmware() const override;
};

// Runs the program without standard input, its output capped at 1 MiB; a
// command that could not run or finish is "{program} command failed: {why}".
// The exit status is not examined here.
std::expected<CommandOutput, std::string>
run_system_command(std::string_view program, const std::vector<std::string>& args, std::uint64_t time_limit_seconds);

// What a failed command's standard error leaves for the user: lossy UTF-8
// without control characters (tab and line feed kept), at most 512
// characters, trimmed.
std::string command_failure_text(std::string_view bytes);

// The enabled state a timer probe reports: "enabled" and "enabled-runtime" are
// on, "disabled" is off; anything else, or a probe that could not run, is not
// reported. The exit status is not consulted.
std::optional<bool> timer_probe_state(const std::expected<CommandOutput, std::string>& probe);

// A system file read whole as UTF-8 text; none when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8_text(const std::filesystem::path& path);

// The policy file's "key=value" lines; an unreadable file is the empty policy.
UpdatePolicy read_update_policy(const std::filesystem::path& path);
// Where the device keeps the policy file that the policy units write.
std::filesystem::path update_policy_path();

// The schedule label a policy selects, and whether it allows metered downloads.
std::string schedule_label_of(const UpdatePolicy& policy);
bool metered_allowed_by(const UpdatePolicy& policy);

// Starts "kavo-update-policy@{action}.service" for one of the five actions.
std::expected<void, std::string> run_update_policy_action(std::string_view action);

// "systemctl reboot"; a refusal with an empty standard error is an empty error text.
std::expected<void, std::string> reboot_system();

} // namespace settings
