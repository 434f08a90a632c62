/*
 * Reads an operation's text and its outcome's message out of the status variant, as pointers into
 * it that hold only until the status changes or goes.
 */
#include "workers/operation_status.hpp"

namespace settings {

const std::string* OperationStatus::operation() const {
  return std::visit(
      [](const auto& member) -> const std::string* {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, operation_status::Idle>) {
          return nullptr;
        } else {
          return &member.operation;
        }
      },
      value);
}

const std::string* OperationStatus::message() const {
  if (const auto* done = std::get_if<operation_status::Succeeded>(&value)) {
    return &done->message;
  }
  if (const auto* failed = std::get_if<operation_status::Failed>(&value)) {
    return &failed->message;
  }
  // Saving carries a message too, but it is withheld here: its writes may still fail.
  return nullptr;
}

bool OperationStatus::is_running(std::string_view operation_text) const {
  const auto* running = std::get_if<operation_status::Running>(&value);
  return running != nullptr && running->operation == operation_text;
}

} // namespace settings
