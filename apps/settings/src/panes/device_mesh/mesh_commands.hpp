#pragma once
// The pane's commands (the apply, pairing and the relay administration) run
// on workers: each is started and waited for on a thread of the window's
// worker group, and its outcome comes back through a channel that `sync`
// polls. The window's thread only looks up the program first, so one that
// cannot be found is reported at once.

#include "workers/worker_starter.hpp"

#include <bounded_command/bounded_command.hpp>
#include <channel/channel.hpp>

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

// Runs the command to its end on the calling thread (a worker).
MeshCommandOutcome run_mesh_command(const MeshCommand& command);

// Whether the error kept the command from starting at all.
bool never_started(const bounded_command::Error& error);

// A command running on a worker.
class RunningCommand {
public:
  // Starts `command` on a worker named `name`; the error, and nothing
  // started, when its program cannot be found.
  static std::expected<RunningCommand, bounded_command::Error>
  start(const WorkerStarter& workers, std::string_view name, MeshCommand command);

  // None while the command runs; then its outcome, once. A worker that
  // ended without sending one counts as a failure.
  std::optional<MeshCommandOutcome> take_outcome();

private:
  explicit RunningCommand(channel::Receiver<MeshCommandOutcome> results) : results(std::move(results)) {}

  channel::Receiver<MeshCommandOutcome> results;
};

} // namespace settings::panes
