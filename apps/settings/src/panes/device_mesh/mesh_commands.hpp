#pragma once
// The pane's commands (the apply, pairing and the relay administration) run
// on workers the window holds: each is started on a thread of the window's
// worker group and its outcome answers the held operation that carries it.
// The window's thread only looks up the program first, so one that cannot
// be found is reported at once.

#include "workers/worker_starter.hpp"

#include <bounded_command/bounded_command.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

struct MeshCommand {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::string> input;
  std::chrono::milliseconds time_limit{};
};

// What a command left behind, or what kept it from running to its end.
using MeshCommandOutcome = std::expected<bounded_command::Output, bounded_command::Error>;

// Said of a command whose worker ended without sending its outcome.
inline constexpr std::string_view command_lost_text = "the command's worker ended without an outcome";

// Runs the command to its end on the calling thread (a worker).
MeshCommandOutcome run_mesh_command(const MeshCommand& command);

// Only a look at the file system: the error when the command's program
// cannot be found, so nothing is started for it.
std::expected<void, bounded_command::Error> find_program(const MeshCommand& command);

// Whether the error kept the command from starting at all.
bool never_started(const bounded_command::Error& error);

// The outcome of a command whose worker could not start or ended without
// one.
MeshCommandOutcome worker_fault_outcome(const WorkerFault& fault);
MeshCommandOutcome lost_outcome();

} // namespace settings::panes
