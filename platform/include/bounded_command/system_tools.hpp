#pragma once
// Where a program name leads. The system tools that the program runs are
// answered by the simulated device's tools program ("kavo-sim-tools"), found
// beside the running executable or at $KAVO_SIM_TOOLS. A bare name that is not
// one of them is refused: no name is ever looked up on PATH, so no host binary
// can answer in place of the device. A program given by a path runs as given,
// unless its file name is a system tool (then the simulated tool answers) or an
// administration tool of the host (then it is refused).

#include <bounded_command/bounded_command.hpp>

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bounded_command {

// The tools the simulated device answers, by file name. A later tool of the
// device is added here and given a handler in platform/sim.
inline constexpr std::array<std::string_view, 13> system_tools = {
    "systemctl",
    "bootc",
    "journalctl",
    "wpctl",
    "pkexec",
    "findmnt",
    "lsblk",
    "firewall-cmd",
    "nft",
    "kavo-model-manager",
    "kavo-enroll",
    "kavo-relay-admin",
    "kavo-home-peer-control",
};

// The environment variable that names the simulated-tools program explicitly.
inline constexpr std::string_view sim_tools_variable = "KAVO_SIM_TOOLS";
// The file name of the simulated-tools program beside the running executable.
inline constexpr std::string_view sim_tools_name = "kavo-sim-tools";

// True when the file name of `program` is a tool of the simulated device.
bool is_system_tool(std::string_view program);

// The simulated-tools program: $KAVO_SIM_TOOLS when set, else kavo-sim-tools
// beside the running executable; an error when it is not there.
std::expected<std::filesystem::path, Error> sim_tools_path();

// The executable to start and its full argument vector (argv[0] first).
struct Resolved {
  std::filesystem::path executable;
  std::vector<std::string> argv;
};

// Decides what runs for `program`; never consults PATH.
std::expected<Resolved, Error> resolve(std::string_view program, const std::vector<std::string>& args);

} // namespace bounded_command
