#pragma once
// What an invoked action hands on: the operation type it names and the
// payload, the operation's compact JSON.

#include <string>

namespace kavo_actions {

struct EncodedAction {
  std::string operation_type;
  std::string payload;

  friend bool operator==(const EncodedAction&, const EncodedAction&) = default;
};

} // namespace kavo_actions
