// pkexec: the administrator's authorisation is simulated by the "polkit"
// section (a fault on "polkit.authorize" refuses it); the program it names must
// be a tool of the device and is answered by that tool's handler. Nothing is
// ever executed.

#include "tool_support.hpp"

#include <bounded_command/system_tools.hpp>

#include <algorithm>

namespace sim::tools {
namespace {

// pkexec's own status when authorisation is refused or dismissed.
constexpr int not_authorized_status = 126;

std::string_view file_name(std::string_view program) {
  auto slash = program.rfind('/');
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

} // namespace

Outcome run_pkexec(const Invocation& invocation) {
  if (invocation.args.empty()) {
    return failure(not_answered_status, "pkexec: no program given");
  }
  const auto& program = invocation.args.front();
  auto name = file_name(program);
  const auto& tools = bounded_command::system_tools;
  if (name == "pkexec" || std::find(tools.begin(), tools.end(), name) == tools.end()) {
    return failure(not_answered_status, "pkexec: the simulated device cannot run " + program + " as an administrator");
  }
  if (auto authorised = invocation.device.read("polkit", "authorize"); !authorised) {
    return failure(not_authorized_status, authorised.error());
  }
  return run(name,
             std::vector<std::string>(invocation.args.begin() + 1, invocation.args.end()),
             invocation.input,
             invocation.device);
}

} // namespace sim::tools
