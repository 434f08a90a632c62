/*
 * Finds the handler for a simulated tool by name and runs it; handlers in turn use `dispatch` to
 * choose a verb from the first argument. Names that match nothing give an `Outcome` with
 * `not_answered_status`, not an exception.
 */
#include "tools/tool_support.hpp"

#include <algorithm>
#include <array>

namespace sim::tools {
namespace {

struct Tool {
  std::string_view name;
  Outcome (*run)(const Invocation& invocation);
};

// Every tool the simulated device answers. A name that bounded_command sends
// here but that has no entry yet is answered with a clear refusal.
constexpr std::array<Tool, 2> tools = {{
    {"systemctl", run_systemctl},
    {"pkexec", run_pkexec},
}};

// The pointer leads into the constant table, so it stays valid for the whole run.
const Tool* find(std::string_view name) {
  auto found = std::find_if(tools.begin(), tools.end(), [&](const Tool& t) { return t.name == name; });
  return found == tools.end() ? nullptr : &*found;
}

} // namespace

Outcome success(std::string out) {
  return Outcome{0, std::move(out), {}};
}

Outcome failure(int status, std::string_view text) {
  return Outcome{status, {}, std::string(text) + "\n"};
}

Outcome dispatch(const Invocation& invocation, std::span<const Verb> verbs) {
  if (invocation.args.empty()) {
    return failure(not_answered_status, std::string(invocation.tool) + ": no command given");
  }
  const auto& verb = invocation.args.front();
  auto found = std::find_if(verbs.begin(), verbs.end(), [&](const Verb& v) { return v.name == verb; });
  if (found == verbs.end()) {
    return failure(not_answered_status,
                   std::string(invocation.tool) + ": the simulated device does not answer \"" + verb + "\"");
  }
  // The handler gets the arguments after the verb, an empty span when there are none. The span
  // views `invocation.args` and must not outlive it.
  return found->run(invocation, std::span<const std::string>(invocation.args).subspan(1));
}

bool answers(std::string_view tool) {
  return find(tool) != nullptr;
}

Outcome run(std::string_view tool, std::vector<std::string> args, std::string_view input, DeviceStore& device) {
  const Tool* handler = find(tool);
  if (handler == nullptr) {
    return failure(not_answered_status, std::string(tool) + ": this tool is not available on the simulated device");
  }
  // The invocation is a temporary that refers to `input` and `device`, so a handler must not keep
  // it past its return.
  return handler->run(Invocation{tool, std::move(args), input, device});
}

} // namespace sim::tools
