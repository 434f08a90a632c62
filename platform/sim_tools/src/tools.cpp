/*
 * Finds the handler for a tool name, passes it the arguments, input and device, and returns its
 * outcome to the caller. Tools with several verbs come back through dispatch, which selects a verb
 * handler and strips the verb from the arguments. The command log is kept apart from this path:
 * run does not write it, so a caller that wants a run logged calls record_run itself.
 */
#include "tool_support.hpp"

#include <sim/scripted_delay.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace sim::tools {
namespace {

struct Tool {
  std::string_view name;
  Outcome (*run)(const Invocation& invocation);
};

// Every tool the simulated device answers. A name that bounded_command sends
// here but that has no entry yet is answered with a clear refusal.
constexpr std::array<Tool, 13> tools = {{
    {"systemctl", run_systemctl},
    {"pkexec", run_pkexec},
    {"bootc", run_bootc},
    {"journalctl", run_journalctl},
    {"wpctl", run_wpctl},
    {"kavo-model-manager", run_kavo_model_manager},
    {"kavo-home-peer-control", run_kavo_home_peer_control},
    {"findmnt", run_findmnt},
    {"lsblk", run_lsblk},
    {"firewall-cmd", run_firewall_cmd},
    {"nft", run_nft},
    {"kavo-enroll", run_kavo_enroll},
    {"kavo-relay-admin", run_kavo_relay_admin},
}};

// The log keeps the latest runs only, so a long session does not grow the document without end.
constexpr std::size_t command_log_limit = 500;

// The pointer refers into the constant table, so it stays valid for the whole program. Null means
// the name has no entry.
const Tool* find(std::string_view name) {
  auto found = std::find_if(tools.begin(), tools.end(), [&](const Tool& t) { return t.name == name; });
  return found == tools.end() ? nullptr : &*found;
}

} // namespace

Outcome success(std::string out) {
  return Outcome{0, std::move(out), {}};
}

Outcome failure(int status, std::string_view text) {
  return Outcome{status, {}, text.empty() ? std::string() : std::string(text) + "\n"};
}

void wait_for_updates_delay(const Invocation& invocation, std::string_view operation, std::string_view key) {
  wait_scripted_delay(invocation.device, "updates", operation, key);
}

// Joins the tool and its arguments with single spaces and adds no quoting, so the text is for
// reading and not for running again.
Outcome not_answered(const Invocation& invocation) {
  std::string command(invocation.tool);
  for (const auto& arg : invocation.args) {
    command += " " + arg;
  }
  return failure(not_answered_status,
                 std::string(invocation.tool) + ": the simulated device does not answer \"" + command + "\"");
}

Outcome dispatch(const Invocation& invocation, std::span<const Verb> verbs) {
  // This test must come first, because front() and subspan(1) below need at least one argument.
  if (invocation.args.empty()) {
    return failure(not_answered_status, std::string(invocation.tool) + ": no command given");
  }
  const auto& verb = invocation.args.front();
  auto found = std::find_if(verbs.begin(), verbs.end(), [&](const Verb& v) { return v.name == verb; });
  if (found == verbs.end()) {
    return failure(not_answered_status,
                   std::string(invocation.tool) + ": the simulated device does not answer \"" + verb + "\"");
  }
  // The handler gets a view into the invocation's own arguments, not a copy, so it must not keep
  // the span after it returns.
  return found->run(invocation, std::span<const std::string>(invocation.args).subspan(1));
}

void record_run(DeviceStore& device, std::string_view tool, const std::vector<std::string>& args) {
  // A device whose update service is scripted to fail records nothing; one
  // that cannot record still answers the command.
  if (!device.read("updates", "log_command")) {
    return;
  }
  (void)device.update_beside(command_log_name, [&](Json& log) -> Result {
    // A log of any other kind is replaced by an empty array, since push_back needs one.
    if (!log.is_array()) {
      log = Json::array();
    }
    log.push_back(Json{{"program", std::string(tool)}, {"args", args}});
    // Drops the oldest entries from the front: with 500 already logged, the new one makes 501 and
    // one is erased.
    if (log.size() > command_log_limit) {
      log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - command_log_limit));
    }
    return {};
  });
}

// An unreadable or malformed log gives an empty array, so callers can iterate over the result
// without checking it.
Json command_log(const DeviceStore& device) {
  auto log = device.read_beside(command_log_name);
  return log && log->is_array() ? *log : Json::array();
}

bool answers(std::string_view tool) {
  return find(tool) != nullptr;
}

Outcome run(std::string_view tool, std::vector<std::string> args, std::string_view input, DeviceStore& device) {
  const Tool* handler = find(tool);
  if (handler == nullptr) {
    return failure(not_answered_status, std::string(tool) + ": this tool is not available on the simulated device");
  }
  // The temporary Invocation lives until the handler returns. A handler may call run again, as
  // pkexec does, and that inner call gets an Invocation of its own on the same device.
  return handler->run(Invocation{tool, std::move(args), input, device});
}

} // namespace sim::tools
