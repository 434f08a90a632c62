/*
 * Decides what is really started when a program is asked for by name or path. A name on the system
 * tool list, judged by the last part of its path, becomes a call of the simulated tools executable
 * with that name as first argument. Another program is let through only as a path whose last part
 * is not a host administration tool. Refusals and a missing executable come back as an Error,
 * before anything is started.
 */
#include <bounded_command/system_tools.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace bounded_command {
namespace {

// Administration tools of a host that no command of the device may reach, even
// by an absolute path: tests run as root on shared machines.
constexpr std::array<std::string_view, 42> host_admin_tools = {
    "sudo",     "su",           "doas",        "runuser",     "useradd",   "usermod",    "userdel",
    "groupadd", "groupmod",     "groupdel",    "gpasswd",     "passwd",    "chpasswd",   "chsh",
    "chfn",     "adduser",      "deluser",     "nmcli",       "nmtui",     "ip",         "iw",
    "rfkill",   "bluetoothctl", "timedatectl", "hostnamectl", "localectl", "loginctl",   "shutdown",
    "reboot",   "poweroff",     "halt",        "lpadmin",     "fwupdmgr",  "busctl",     "dbus-send",
    "mount",    "umount",       "iptables",    "ufw",         "ostree",    "rpm-ostree", "dnf",
};

// "/usr/bin/ip" gives "ip", a plain "ip" stays as it is, and a path ending in a slash gives empty
// text. The result is a view into the argument, so it must not outlive it.
std::string_view file_name(std::string_view program) {
  auto slash = program.rfind('/');
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

bool contains(auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

Error unknown_tool(std::string_view program) {
  return Error{ErrorKind::unknown_tool, "\"" + std::string(program) + "\" is not a tool of this device"};
}

} // namespace

bool is_system_tool(std::string_view program) {
  return contains(system_tools, file_name(program));
}

std::expected<std::filesystem::path, Error> sim_tools_path() {
  // A variable set to empty text counts as unset. A path that is set but cannot be run is an error
  // and does not fall back to the lookup below.
  if (const char* explicit_path = std::getenv(std::string(sim_tools_variable).c_str());
      explicit_path != nullptr && *explicit_path != '\0') {
    std::filesystem::path path(explicit_path);
    if (::access(path.c_str(), X_OK) != 0) {
      return std::unexpected(Error{ErrorKind::start_failed,
                                   "the simulated system tools are missing: " + path.string() +
                                       " (named by KAVO_SIM_TOOLS) cannot be run"});
    }
    return path;
  }
  std::error_code ec;
  // The link gives the location of the running executable, so the tools are looked for beside it,
  // whatever the working directory or PATH.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return std::unexpected(Error{ErrorKind::start_failed,
                                 "the simulated system tools cannot be found: the running program's location is "
                                 "unknown (" +
                                     ec.message() + ")"});
  }
  auto path = self.parent_path() / sim_tools_name;
  if (::access(path.c_str(), X_OK) != 0) {
    return std::unexpected(
        Error{ErrorKind::start_failed, "the simulated system tools are missing: no " + path.string()});
  }
  return path;
}

std::expected<Resolved, Error> resolve(std::string_view program, const std::vector<std::string>& args) {
  if (program.empty()) {
    return std::unexpected(Error{ErrorKind::start_failed, "no program was given"});
  }
  auto name = file_name(program);
  // This test comes before the refusal below, so a name on both lists is simulated and not
  // refused.
  if (contains(system_tools, name)) {
    auto sim = sim_tools_path();
    if (!sim) {
      return std::unexpected(sim.error());
    }
    // The simulator's own path is argv[0] and the bare tool name argv[1]; the caller's arguments
    // follow. A listed tool given with its full path thus still arrives as the bare name.
    Resolved resolved{*sim, {sim->string(), std::string(name)}};
    resolved.argv.insert(resolved.argv.end(), args.begin(), args.end());
    return resolved;
  }
  // A bare name outside the system tools is refused, so nothing is left to a PATH search.
  // "/usr/bin/sudo" has a slash but is refused for its last part.
  if (program.find('/') == std::string_view::npos || contains(host_admin_tools, name)) {
    return std::unexpected(unknown_tool(program));
  }
  Resolved resolved{std::filesystem::path(program), {std::string(program)}};
  resolved.argv.insert(resolved.argv.end(), args.begin(), args.end());
  return resolved;
}

} // namespace bounded_command
