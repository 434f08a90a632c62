#include "panes/device_mesh/mesh_commands.hpp"

#include <bounded_command/system_tools.hpp>

#include <utility>

namespace settings::panes {
namespace {

using bounded_command::Error;
using bounded_command::ErrorKind;

} // namespace

MeshCommandOutcome run_mesh_command(const MeshCommand& command) {
  std::optional<std::string_view> input;
  if (command.input) {
    input = *command.input;
  }
  return bounded_command::run(
      command.program, command.args, input, bounded_command::default_output_cap, command.time_limit);
}

namespace {

MeshCommandOutcome worker_fault(WorkerFault fault) {
  return std::unexpected(Error{fault.not_started ? ErrorKind::start_failed : ErrorKind::failed, std::move(fault.text)});
}

} // namespace

bool never_started(const Error& error) {
  return error.kind == ErrorKind::unknown_tool || error.kind == ErrorKind::start_failed;
}

std::expected<RunningCommand, Error>
RunningCommand::start(const WorkerStarter& workers, std::string_view name, MeshCommand command) {
  // Only a look at the file system: the process starts on the worker.
  if (auto found = bounded_command::resolve(command.program, command.args); !found) {
    return std::unexpected(std::move(found.error()));
  }
  auto [sender, receiver] = channel::make_channel<MeshCommandOutcome>();
  workers.start(
      name, std::move(sender), [command = std::move(command)] { return run_mesh_command(command); }, worker_fault);
  return RunningCommand(std::move(receiver));
}

std::optional<MeshCommandOutcome> RunningCommand::take_outcome() {
  auto received = results.try_recv();
  if (received) {
    return std::move(*received);
  }
  if (received.error() == channel::TryRecvError::empty) {
    return std::nullopt;
  }
  return std::unexpected(Error{ErrorKind::failed, "the command's worker ended without an outcome"});
}

} // namespace settings::panes
