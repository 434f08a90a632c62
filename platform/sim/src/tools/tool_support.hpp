#pragma once
// What the handlers of the simulated tools share: verb tables and outcomes.

#include <sim/tools.hpp>

#include <span>
#include <string>
#include <string_view>

namespace sim::tools {

// A verb of a tool: its name and its handler, given the arguments after it.
struct Verb {
  std::string_view name;
  Outcome (*run)(const Invocation& invocation, std::span<const std::string> args);
};

// Runs the verb named by the first argument.
Outcome dispatch(const Invocation& invocation, std::span<const Verb> verbs);

Outcome success(std::string out = {});
// A failure with the text on standard error (a newline is added).
Outcome failure(int status, std::string_view text);

// The handlers of each tool, one source file per tool.
Outcome run_systemctl(const Invocation& invocation);
Outcome run_pkexec(const Invocation& invocation);

} // namespace sim::tools
