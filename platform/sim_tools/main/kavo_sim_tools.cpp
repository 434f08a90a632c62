// kavo-sim-tools: answers the system tools' names on the simulated device.
//   kavo-sim-tools <tool> [arguments…]          as bounded_command starts it
//   kavo-sim-tools device path|show [section]   where the device is, what it holds

#include <sim/device_store.hpp>
#include <sim_tools/tools.hpp>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int usage_status = 2;

// At a terminal nothing is read, as the program would otherwise wait for the user to end the
// input. A pipe or file is read to its end.
std::string read_input() {
  if (::isatty(STDIN_FILENO)) {
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

int device_command(const std::vector<std::string>& args) {
  // Only computes the path; the device is neither opened nor created.
  if (args.size() == 1 && args[0] == "path") {
    std::cout << sim::device_path().string() << "\n";
    return 0;
  }
  if (!args.empty() && args[0] == "show" && args.size() <= 2) {
    // `document()` reports an unusable document, where the lenient reads would show the default as
    // if it were stored.
    auto document = sim::device().document();
    if (!document) {
      std::cerr << document.error() << "\n";
      return 1;
    }
    if (args.size() == 2) {
      auto section = document->find(args[1]);
      if (section == document->end()) {
        std::cerr << "the device has no section \"" << args[1] << "\"\n";
        return 1;
      }
      std::cout << section->dump(2) << "\n";
    } else {
      std::cout << document->dump(2) << "\n";
    }
    return 0;
  }
  std::cerr << "usage: kavo-sim-tools device path | device show [section]\n";
  return usage_status;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: kavo-sim-tools <tool> [arguments...] | device path | device show [section]\n";
    return usage_status;
  }
  std::string tool = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  // Handled before the log entry, so inspecting the device adds no run to the command log.
  if (tool == "device") {
    return device_command(args);
  }
  auto input = read_input();
  // Recorded before the run, since `args` is moved away on the next line; a tool that is not
  // answered is logged as well.
  sim::tools::record_run(sim::device(), tool, args);
  auto outcome = sim::tools::run(tool, std::move(args), input, sim::device());
  // Written by length, so NUL bytes in the output pass through.
  std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
  std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
  return outcome.status;
}
