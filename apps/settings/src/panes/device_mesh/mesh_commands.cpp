/*
 * Hands a mesh command to the bounded runner and gives its ending one shape: output, the runner's
 * error, or an Error made here when the worker itself failed or sent nothing.
 */
#include "panes/device_mesh/mesh_commands.hpp"

#include <bounded_command/system_tools.hpp>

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

std::expected<void, Error> find_program(const MeshCommand& command) {
  if (auto found = bounded_command::resolve(command.program, command.args); !found) {
    return std::unexpected(std::move(found.error()));
  }
  return {};
}

bool never_started(const Error& error) {
  return error.kind == ErrorKind::unknown_tool || error.kind == ErrorKind::start_failed;
}

// A worker that never began maps to start_failed, for which never_started() answers true; one that
// broke later maps to failed, for which it answers false.
MeshCommandOutcome worker_fault_outcome(const WorkerFault& fault) {
  return std::unexpected(Error{fault.not_started ? ErrorKind::start_failed : ErrorKind::failed, fault.text});
}

MeshCommandOutcome lost_outcome() {
  return std::unexpected(Error{ErrorKind::failed, std::string(command_lost_text)});
}

} // namespace settings::panes
