#pragma once
// Encoded actions and the canonical operation text.
//
// The canonical text of a device-local operation is its kind, a colon and
// its compact JSON written from the decoded value:
//   settings.network-operation:{"SetWifiEnabled":{"enabled":true}}
// Every way of writing one operation (white space, member order, unknown
// members, the array form, 1 for 1.0, null for a missing optional, escapes)
// gives one text, so a running operation is identified by it.

#include "operations/device_local_kinds.hpp"
#include "operations/operation_json.hpp"
#include "operations/operations.hpp"

#include <kavo_actions/action_error.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace settings {

inline constexpr std::string_view unknown_device_local_kind_message = "unknown device-local operation type";

// The encoded action of an operation under the given operation type. Writing
// the operations cannot fail; the error form exists for callers that must
// provide for it.
template <OperationEnum E>
std::expected<kavo_actions::EncodedAction, kavo_actions::ActionError> encoded_action(std::string_view operation_type,
                                                                                     const E& operation) {
  return kavo_actions::EncodedAction{std::string(operation_type), operation_json(operation)};
}

// A plain text payload, written as a JSON string (the section id of
// "settings.open-pane").
std::expected<kavo_actions::EncodedAction, kavo_actions::ActionError> encoded_action(std::string_view operation_type,
                                                                                     std::string_view text);

// As encoded_action, but never failing: a failure gives an empty payload.
template <OperationEnum E>
kavo_actions::EncodedAction encoded_action_or_empty(std::string_view operation_type, const E& operation) {
  auto encoded = encoded_action(operation_type, operation);
  if (!encoded) {
    return kavo_actions::EncodedAction{std::string(operation_type), {}};
  }
  return std::move(*encoded);
}

kavo_actions::EncodedAction audio_encoded_action(const AudioOperation& operation);
kavo_actions::EncodedAction input_encoded_action(const InputOperation& operation);
kavo_actions::EncodedAction power_encoded_action(const PowerOperation& operation);
kavo_actions::EncodedAction update_encoded_action(const UpdateOperation& operation);
kavo_actions::EncodedAction display_encoded_action(const DisplayOperation& operation);
kavo_actions::EncodedAction time_date_encoded_action(const TimeDateOperation& operation);
kavo_actions::EncodedAction device_mesh_encoded_action(const DeviceMeshOperation& operation);
kavo_actions::EncodedAction network_encoded_action(const NetworkOperation& operation);
kavo_actions::EncodedAction bluetooth_encoded_action(const BluetoothOperation& operation);

// Canonical text encoders: the kind given, ":" and the operation's JSON. The
// kind is joined as given, whichever enum it belongs to.
std::string encode_update_operation(std::string_view kind, const UpdateOperation& operation);
std::string encode_keyboard_source_operation(std::string_view kind, const KeyboardSourceOperation& operation);
std::string encode_input_operation(std::string_view kind, const InputOperation& operation);
std::string encode_time_date_operation(std::string_view kind, const TimeDateOperation& operation);
std::string encode_power_operation(std::string_view kind, const PowerOperation& operation);
std::string encode_network_operation(std::string_view kind, const NetworkOperation& operation);
std::string encode_bluetooth_operation(std::string_view kind, const BluetoothOperation& operation);
std::string encode_storage_operation(std::string_view kind, const StorageOperation& operation);
std::string encode_audio_operation(std::string_view kind, const AudioOperation& operation);
std::string encode_display_operation(std::string_view kind, const DisplayOperation& operation);
std::string encode_printer_operation(std::string_view kind, const PrinterOperation& operation);
std::string encode_user_operation(std::string_view kind, const UserOperation& operation);
std::string encode_agent_model_operation(std::string_view kind, const AgentModelOperation& operation);
std::string encode_device_mesh_operation(std::string_view kind, const DeviceMeshOperation& operation);

// Reads a raw operation document of a device-local kind (compared byte for
// byte) and gives its canonical text; fails with the reader's message, or
// with "unknown device-local operation type" for any other kind.
std::expected<std::string, std::string> normalize_device_local_operation(std::string_view kind,
                                                                         std::string_view document);

} // namespace settings
