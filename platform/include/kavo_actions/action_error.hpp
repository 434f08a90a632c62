#pragma once
// The failures of the action model, each with a display text.

#include <cstdint>
#include <string>
#include <utility>

namespace kavo_actions {

struct ActionError {
  enum class Kind : std::uint8_t {
    // An operation could not be written as JSON; `detail` is the JSON error.
    serialization,
  };

  Kind kind = Kind::serialization;
  std::string detail;

  static ActionError serialization(std::string json_error) { return {Kind::serialization, std::move(json_error)}; }

  std::string display() const { return "could not serialize the action: " + detail; }

  friend bool operator==(const ActionError&, const ActionError&) = default;
};

} // namespace kavo_actions
