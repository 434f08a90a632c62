/*
 * Turns operations into two outgoing forms: an EncodedAction, which keeps the operation type and
 * the payload apart, and the canonical text, which joins kind and JSON with a colon. For an
 * operation both take their JSON from operation_json, so payload and text agree. The one path
 * inward, normalize_device_local_operation, picks the enum by kind, decodes the document and
 * writes it again through canonical_text, just as the encoders do.
 */
#include "operations/operation_text.hpp"

#include "operations/operation_json.hpp"
#include "json/writer.hpp"

#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionError;
using kavo_actions::EncodedAction;

// A unit variant keeps its JSON quotes: "settings.storage-operation" with OpenDisks gives
// settings.storage-operation:"OpenDisks". Running operations are identified by these exact bytes,
// so changing them changes the identity.
template <OperationEnum E> std::string canonical_text(std::string_view kind, const E& operation) {
  std::string text(kind);
  text.push_back(':');
  text += operation_json(operation);
  return text;
}

// Decoding to E and encoding again is what removes the differences between documents:
// {"SetProfile":["balanced"]} and {"SetProfile":{"profile":"balanced"}} both end as the second
// form. A read error is moved out unchanged and no text is made.
template <OperationEnum E>
std::expected<std::string, std::string> normalize_as(std::string_view kind, std::string_view document) {
  auto operation = read_operation<E>(document);
  if (!operation) {
    return std::unexpected(std::move(operation.error()));
  }
  return canonical_text(kind, *operation);
}

// Tries the listed kinds in order. The comma expression yields true after a match, so the || fold
// stops there even when decoding failed, and the reader's error stays in text.
template <class... Kinds>
std::expected<std::string, std::string>
normalize_among(TypeList<Kinds...>, std::string_view kind, std::string_view document) {
  // Starts as the error, so a kind that matches no entry leaves with this message and its document
  // is never read.
  std::expected<std::string, std::string> text = std::unexpected(std::string(unknown_device_local_kind_message));
  (void)((Kinds::kind == kind && (text = normalize_as<typename Kinds::Operation>(kind, document), true)) || ...);
  return text;
}

} // namespace

// Quoting makes the payload valid JSON, as the operation payloads are: the text display is stored
// as "display", quotes included.
std::expected<EncodedAction, ActionError> encoded_action(std::string_view operation_type, std::string_view text) {
  return EncodedAction{std::string(operation_type), json::quote(text)};
}

// This wrapper and those below fix the operation type to the enum's own kind constant, so a caller
// cannot pair an operation with a foreign one.
EncodedAction audio_encoded_action(const AudioOperation& operation) {
  return encoded_action_or_empty(audio_operation::kind, operation);
}
EncodedAction input_encoded_action(const InputOperation& operation) {
  return encoded_action_or_empty(input_operation::kind, operation);
}
EncodedAction power_encoded_action(const PowerOperation& operation) {
  return encoded_action_or_empty(power_operation::kind, operation);
}
EncodedAction network_encoded_action(const NetworkOperation& operation) {
  return encoded_action_or_empty(network_operation::kind, operation);
}
EncodedAction bluetooth_encoded_action(const BluetoothOperation& operation) {
  return encoded_action_or_empty(bluetooth_operation::kind, operation);
}
EncodedAction update_encoded_action(const UpdateOperation& operation) {
  return encoded_action_or_empty(update_operation::kind, operation);
}
EncodedAction display_encoded_action(const DisplayOperation& operation) {
  return encoded_action_or_empty(display_operation::kind, operation);
}
EncodedAction time_date_encoded_action(const TimeDateOperation& operation) {
  return encoded_action_or_empty(time_date_operation::kind, operation);
}
EncodedAction device_mesh_encoded_action(const DeviceMeshOperation& operation) {
  return encoded_action_or_empty(device_mesh_operation::kind, operation);
}

// In these encoders the kind comes from the caller and is not compared with the enum's own
// constant.
std::string encode_update_operation(std::string_view kind, const UpdateOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_keyboard_source_operation(std::string_view kind, const KeyboardSourceOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_input_operation(std::string_view kind, const InputOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_time_date_operation(std::string_view kind, const TimeDateOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_power_operation(std::string_view kind, const PowerOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_network_operation(std::string_view kind, const NetworkOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_bluetooth_operation(std::string_view kind, const BluetoothOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_storage_operation(std::string_view kind, const StorageOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_audio_operation(std::string_view kind, const AudioOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_display_operation(std::string_view kind, const DisplayOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_printer_operation(std::string_view kind, const PrinterOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_user_operation(std::string_view kind, const UserOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_agent_model_operation(std::string_view kind, const AgentModelOperation& operation) {
  return canonical_text(kind, operation);
}
std::string encode_device_mesh_operation(std::string_view kind, const DeviceMeshOperation& operation) {
  return canonical_text(kind, operation);
}

// DeviceLocalKinds is passed as a value only so that its pack can be deduced; a further kind needs
// an entry there, not a branch here.
std::expected<std::string, std::string> normalize_device_local_operation(std::string_view kind,
                                                                         std::string_view document) {
  return normalize_among(DeviceLocalKinds{}, kind, document);
}

} // namespace settings
