#pragma once
// `OperationStatus`: how the program's record of an operation stands, with
// the operation's canonical text: running (still with its page, or handed
// over), saving (ended by its page, its writes still to land), succeeded or
// failed; idle for an operation the program does not hold.

#include <file_writer/file_writer.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace settings::operation_status {

struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Running {
  std::string operation;
  // Set by a pane that took the request and now only waits for the person at
  // the device to confirm it; the runner may still cancel such an operation.
  bool awaiting_confirmation = false;
  friend bool operator==(const Running&, const Running&) = default;
};
struct Succeeded {
  std::string operation;
  std::string message;
  friend bool operator==(const Succeeded&, const Succeeded&) = default;
};
struct Failed {
  std::string operation;
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// Carried out; it succeeds with `message` once the writes that hold the
// change have landed, and fails when one of them fails. The application core
// publishes the outcome.
struct Saving {
  std::string operation;
  std::string message;
  file_writer::Writes writes;
  friend bool operator==(const Saving&, const Saving&) = default;
};

} // namespace settings::operation_status

namespace settings {

struct OperationStatus {
  enum class Tag : std::uint8_t { idle = 0, running = 1, succeeded = 2, failed = 3, saving = 4 };

  std::variant<operation_status::Idle,
               operation_status::Running,
               operation_status::Succeeded,
               operation_status::Failed,
               operation_status::Saving>
      value;

  static OperationStatus idle() { return OperationStatus{}; }
  static OperationStatus running(std::string operation) {
    return OperationStatus{operation_status::Running{std::move(operation)}};
  }
  // Still running, but only waiting for a person's confirmation.
  static OperationStatus awaiting_confirmation(std::string operation) {
    return OperationStatus{operation_status::Running{std::move(operation), true}};
  }
  static OperationStatus succeeded(std::string operation, std::string message) {
    return OperationStatus{operation_status::Succeeded{std::move(operation), std::move(message)}};
  }
  static OperationStatus failed(std::string operation, std::string message) {
    return OperationStatus{operation_status::Failed{std::move(operation), std::move(message)}};
  }
  static OperationStatus saving(std::string operation, std::string message, file_writer::Writes writes) {
    return OperationStatus{operation_status::Saving{std::move(operation), std::move(message), std::move(writes)}};
  }

  Tag tag() const { return static_cast<Tag>(value.index()); }
  // The canonical operation text; none when idle.
  const std::string* operation() const;
  // The outcome's message; none unless succeeded or failed.
  const std::string* message() const;
  // Running, with exactly this operation's text.
  bool is_running(std::string_view operation_text) const;

  friend bool operator==(const OperationStatus&, const OperationStatus&) = default;
};

} // namespace settings
