#pragma once
// What the handlers of the simulated tools share: verb tables and outcomes.

#include <sim_tools/tools.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim::tools {

// A verb of a tool: its name and its handler, given the arguments after it.
struct Verb {
  std::string_view name;
  Outcome (*run)(const Invocation& invocation, std::span<const std::string> args);
};

// Runs the verb named by the first argument.
Outcome dispatch(const Invocation& invocation, std::span<const Verb> verbs);

Outcome success(std::string out = {});
// A failure with the text on standard error (a newline is added); an empty
// text leaves standard error blank.
Outcome failure(int status, std::string_view text);

// A refusal of an argument list the device does not answer, naming it.
Outcome not_answered(const Invocation& invocation);

// Waits while the "updates" section's member `key` (milliseconds) says the
// command is still running. The member is read again every few milliseconds,
// so a test that shortens or removes it lets the command finish at once.
void wait_for_updates_delay(const Invocation& invocation, std::string_view operation, std::string_view key);

// The handlers of each tool, one source file per tool.
Outcome run_systemctl(const Invocation& invocation);
Outcome run_pkexec(const Invocation& invocation);
Outcome run_bootc(const Invocation& invocation);
Outcome run_journalctl(const Invocation& invocation);
Outcome run_wpctl(const Invocation& invocation);
Outcome run_kavo_model_manager(const Invocation& invocation);
Outcome run_kavo_home_peer_control(const Invocation& invocation);
// The security tools over the "security" section (security_tools.cpp).
Outcome run_findmnt(const Invocation& invocation);
Outcome run_lsblk(const Invocation& invocation);
Outcome run_firewall_cmd(const Invocation& invocation);
Outcome run_nft(const Invocation& invocation);
Outcome run_kavo_enroll(const Invocation& invocation);
Outcome run_kavo_relay_admin(const Invocation& invocation);

// The approvals of kavo-home-peer-control (home_peer_approval.cpp).
Outcome approve_device(const Invocation& invocation, std::span<const std::string> args);
Outcome approve_enrollment(const Invocation& invocation, std::span<const std::string> args);

// The units of the update system (update_units.cpp): "systemctl start --wait"
// of a unit they answer, none for another unit; and "systemctl reboot".
std::optional<Outcome> start_update_unit(const Invocation& invocation, const std::string& unit);
Outcome request_reboot(const Invocation& invocation);
// True when the device scripts the automatic-update timer to accept a change
// (exit 0) and stay as it was.
bool timer_change_ignored(const Invocation& invocation, const std::string& unit);

} // namespace sim::tools
