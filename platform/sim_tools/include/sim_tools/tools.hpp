#pragma once
// The simulated system tools: each tool of the device (see
// bounded_command::system_tools) is a handler that reads and changes the
// device document and answers as the real tool would, with an exit status,
// standard output and standard error. The kavo-sim-tools program runs them.

#include <sim/device_store.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim::tools {

struct Invocation {
  std::string_view tool;
  std::vector<std::string> args;
  std::string_view input;
  DeviceStore& device;
};

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// The status of a tool or a name the simulated device does not answer.
inline constexpr int not_answered_status = 127;

// Runs the named tool as the device's own.
Outcome run(std::string_view tool, std::vector<std::string> args, std::string_view input, DeviceStore& device);

// The file beside the device document (command-log.json) that logs every run.
inline constexpr std::string_view command_log_name = "command-log";

// Appends the run ({"program", "args"}) to the device's command log, which
// tests read; the latest 500 runs are kept.
void record_run(DeviceStore& device, std::string_view tool, const std::vector<std::string>& args);

// The logged runs, oldest first.
Json command_log(const DeviceStore& device);

// True when the simulated device has a handler for the tool.
bool answers(std::string_view tool);

} // namespace sim::tools
