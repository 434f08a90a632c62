#pragma once
// The vocabulary of resource operations between the runtime and a widget
// tree: tickets, classes, the further argument passed down with every
// operation, and the outcomes of invoking, starting and polling.

#include <kavo_ui/fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kavo_ui {

// Identifies one started operation; only ever compared for equality.
struct OperationTicket {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const OperationTicket&, const OperationTicket&) = default;
};

// One byte. Values other than the named ones are carried unchanged.
enum class OperationClass : std::uint8_t {
  None = 0,
  Effect = 1,
  Update = 2,
};

// Passed unchanged from the caller to every widget asked: the runtime's
// application state document, when it has one.
struct OperationExtra {
  StateDocument* document = nullptr;
  friend bool operator==(const OperationExtra&, const OperationExtra&) = default;
};

// One entry of a completed operation's results.
struct OperationResult {
  std::string key;
  std::string value;
  friend bool operator==(const OperationResult&, const OperationResult&) = default;
};

struct OperationDetail {
  std::string text;
  friend bool operator==(const OperationDetail&, const OperationDetail&) = default;
};

struct OperationCompleted {
  std::vector<OperationResult> results;
  std::optional<OperationDetail> detail;
  friend bool operator==(const OperationCompleted&, const OperationCompleted&) = default;
};

struct OperationNotHandled {
  friend bool operator==(const OperationNotHandled&, const OperationNotHandled&) = default;
};

struct OperationRejected {
  std::string message;
  friend bool operator==(const OperationRejected&, const OperationRejected&) = default;
};

struct OperationAccepted {
  friend bool operator==(const OperationAccepted&, const OperationAccepted&) = default;
};

// The answer of invoke_resource_operation: an error text, or whether a widget
// took the operation.
struct InvokeOutcome {
  struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
  };
  struct Handled {
    bool handled = false;
    friend bool operator==(const Handled&, const Handled&) = default;
  };

  std::variant<Handled, Error> value;

  static InvokeOutcome handled(bool taken) { return InvokeOutcome{Handled{taken}}; }
  static InvokeOutcome error(std::string message) { return InvokeOutcome{Error{std::move(message)}}; }

  bool is_handled() const {
    const auto* h = std::get_if<Handled>(&value);
    return h != nullptr && h->handled;
  }
  const std::string* error_message() const {
    const auto* e = std::get_if<Error>(&value);
    return e == nullptr ? nullptr : &e->message;
  }

  friend bool operator==(const InvokeOutcome&, const InvokeOutcome&) = default;
};

// The answer of invoke_resource_operation_v2.
struct OperationOutcome {
  std::variant<OperationNotHandled, OperationRejected, OperationCompleted> value;

  static OperationOutcome not_handled() { return OperationOutcome{OperationNotHandled{}}; }
  static OperationOutcome rejected(std::string message) {
    return OperationOutcome{OperationRejected{std::move(message)}};
  }
  static OperationOutcome completed(OperationCompleted done = {}) { return OperationOutcome{std::move(done)}; }

  friend bool operator==(const OperationOutcome&, const OperationOutcome&) = default;
};

// The answer of start_resource_operation: accepted means the operation goes
// on and its end is collected by polling with the same ticket.
struct StartOutcome {
  std::variant<OperationNotHandled, OperationRejected, OperationAccepted, OperationCompleted> value;

  static StartOutcome not_handled() { return StartOutcome{OperationNotHandled{}}; }
  static StartOutcome rejected(std::string message) { return StartOutcome{OperationRejected{std::move(message)}}; }
  static StartOutcome accepted() { return StartOutcome{OperationAccepted{}}; }
  static StartOutcome completed(OperationCompleted done = {}) { return StartOutcome{std::move(done)}; }

  bool is_not_handled() const { return std::holds_alternative<OperationNotHandled>(value); }

  friend bool operator==(const StartOutcome&, const StartOutcome&) = default;
};

// What a poll returns once a started operation has ended.
struct CompletionRecord {
  struct Succeeded {
    std::vector<OperationResult> results;
    std::optional<OperationDetail> detail;
    std::string output;
    friend bool operator==(const Succeeded&, const Succeeded&) = default;
  };
  struct Failed {
    std::string code;
    std::string message;
    std::optional<OperationDetail> detail;
    std::uint8_t flag = 0;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    std::string message;
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };

  OperationTicket ticket;
  std::variant<Succeeded, Failed, Cancelled> outcome;

  friend bool operator==(const CompletionRecord&, const CompletionRecord&) = default;
};

} // namespace kavo_ui
