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

// Appends the run (program and arguments) to the "command_log" of the device's
// "updates" section, which tests read; the latest 500 runs are kept.
void record_run(DeviceStore& device, std::string_view tool, const std::vector<std::string>& args);

// True when the simulated device has a handler for the tool.
bool answers(std::string_view tool);

} // namespace sim::tools
