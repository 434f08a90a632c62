#pragma once
// `OperationStatus`: the value of the operation-status cell. The runner
// publishes running with an operation's canonical text; the pane that
// carries the operation out publishes its outcome with the same text.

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
  // The gate of the panes: running, with exactly this operation's text.
  bool is_running(std::string_view operation_text) const;
  // Running with this text and marked as waiting for a confirmation.
  bool awaits_confirmation(std::string_view operation_text) const;

  friend bool operator==(const OperationStatus&, const OperationStatus&) = default;
};

} // namespace settings
