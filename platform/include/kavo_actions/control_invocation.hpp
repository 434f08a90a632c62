#pragma once
// An invocation queued by a bound control: which action of which resource,
// with which arguments. The runtime collects it from the widget tree and runs
// it on the same road as an agent's invocation.

#include <kavo_actions/action_args.hpp>

#include <string>

namespace kavo_actions {

struct ControlInvocation {
  std::string resource_id;
  std::string action_id;
  ActionArgs args;

  friend bool operator==(const ControlInvocation&, const ControlInvocation&) = default;
};

} // namespace kavo_actions
