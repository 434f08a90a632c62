#pragma once
// The program's records as a pane test sees them: a request is accepted as
// the runner accepts it (its record first, then the request with the
// record's number in the cell), and the test reads how the last one stands.

#include "cells/settings_cells.hpp"
#include "workers/held_operations.hpp"

#include <memory>
#include <ostream>
#include <string>

namespace settings {

// Readable failures for the statuses the tests compare.
inline void PrintTo(const OperationStatus& status, std::ostream* out) {
  const char* names[] = {"idle", "running", "succeeded", "failed", "saving"};
  *out << names[status.value.index()];
  if (const auto* text = status.operation()) {
    *out << " " << *text;
  }
  if (const auto* message = status.message()) {
    *out << ": " << *message;
  }
}

} // namespace settings

namespace kavo_test {

struct RecordedStatus {
  std::shared_ptr<settings::HeldOperations> records = std::make_shared<settings::HeldOperations>();
  // The request accepted last; none before.
  settings::OperationId last = settings::no_operation;

  // Running: the runner accepts a request with this text, which the next
  // request handed over carries. Idle: the last request is withdrawn, as a
  // cancel withdraws it. An outcome ends the last request as its page would.
  void publish(const settings::OperationStatus& status) {
    using settings::OperationStatus;
    switch (status.tag()) {
    case OperationStatus::Tag::idle:
      // As the runner's cancel: the request is no longer the program's.
      records->forget(last);
      last = settings::no_operation;
      return;
    case OperationStatus::Tag::running:
      last = records->accept(*status.operation(), "test");
      if (std::get<settings::operation_status::Running>(status.value).awaiting_confirmation) {
        records->await_confirmation(last);
      }
      return;
    case OperationStatus::Tag::succeeded:
      records->end(last, *status.message());
      return;
    case OperationStatus::Tag::failed:
      records->end(last, std::unexpected(*status.message()));
      return;
    case OperationStatus::Tag::saving:
      records->end(last, *status.message(), std::get<settings::operation_status::Saving>(status.value).writes);
      return;
    }
  }
  // How the last request stands, its writes and steps moved on as the
  // window moves them.
  settings::OperationStatus snapshot() const {
    records->advance();
    return records->status_of(last);
  }
  // The request as the runner hands it over: its record, then the request.
  template <class Op> void hand_over(const settings::DeviceLocalRequestCell& cell, const std::string& text, Op op) {
    publish(settings::OperationStatus::running(text));
    cell.publish(settings::DeviceLocalRequest::of(std::move(op), last));
  }
};

} // namespace kavo_test
