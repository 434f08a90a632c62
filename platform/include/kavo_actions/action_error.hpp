#pragma once
// The failures of the action model, each with a display text.

#include <cstdint>
#include <string>

namespace kavo_actions {

struct ActionError {
  enum class Kind : std::uint8_t {
    // An operation could not be written as JSON; `detail` is the JSON error.
    serialization,
    // A payload of `action_namespace` did not decode; `detail` is the reader's error.
    undecodable_payload,
    // An action refused to run; `detail` is its message, shown as is.
    refused,
    // The state document failed a write; `detail` is its error.
    document,
    // The arguments do not fit the parameters of `action_id`; `detail` says how.
    invalid_arguments,
    // `resource_id` carries no action `action_id`.
    not_found,
    // `action_id` is privileged and was not invoked by the person at the device.
    needs_confirmation,
    // An encoder produced `detail` as operation type where `operation_type` was declared.
    operation_type_mismatch,
  };

  Kind kind = Kind::refused;
  std::string detail;
  std::string action_namespace;
  std::string resource_id;
  std::string action_id;
  std::string operation_type;

  static ActionError serialization(std::string json_error);
  static ActionError undecodable_payload(std::string action_namespace, std::string reader_error);
  static ActionError refused(std::string message);
  static ActionError document(std::string error);
  static ActionError invalid_arguments(std::string action_id, std::string reason);
  static ActionError not_found(std::string resource_id, std::string action_id);
  static ActionError needs_confirmation(std::string action_id);
  static ActionError operation_type_mismatch(std::string declared, std::string produced);

  std::string display() const;

  friend bool operator==(const ActionError&, const ActionError&) = default;
};

// The refusal text of a privileged action outside the person's own road.
inline constexpr const char* needs_confirmation_message =
    "this action needs confirmation by the person at the device; use the Settings window";

} // namespace kavo_actions
