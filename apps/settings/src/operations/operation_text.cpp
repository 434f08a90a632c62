#include "operations/operation_text.hpp"

#include "operations/operation_json.hpp"
#include "json/writer.hpp"

namespace settings {
namespace {

using kavo_actions::ActionError;
using kavo_actions::EncodedAction;

template <OperationEnum E> std::string canonical_text(std::string_view kind, const E& operation) {
  std::string text(kind);
  text.push_back(':');
  text += operation_json(operation);
  return text;
}

template <OperationEnum E>
std::expected<std::string, std::string> normalize_as(std::string_view kind, std::string_view document) {
  auto operation = read_operation<E>(document);
  if (!operation) {
    return std::unexpected(std::move(operation.error()));
  }
  return canonical_text(kind, *operation);
}

using Normalizer = std::expected<std::string, std::string> (*)(std::string_view, std::string_view);

// Paired with device_local_kinds, entry by entry.
constexpr std::array<Normalizer, 14> normalizers = {
    &normalize_as<UpdateOperation>,
    &normalize_as<KeyboardSourceOperation>,
    &normalize_as<InputOperation>,
    &normalize_as<TimeDateOperation>,
    &normalize_as<PowerOperation>,
    &normalize_as<NetworkOperation>,
    &normalize_as<BluetoothOperation>,
    &normalize_as<StorageOperation>,
    &normalize_as<AudioOperation>,
    &normalize_as<DisplayOperation>,
    &normalize_as<PrinterOperation>,
    &normalize_as<UserOperation>,
    &normalize_as<AgentModelOperation>,
    &normalize_as<DeviceMeshOperation>,
};

} // namespace

template <OperationEnum E>
std::expected<EncodedAction, ActionError> encoded_action(std::string_view operation_type, const E& operation) {
  return EncodedAction{std::string(operation_type), operation_json(operation)};
}

std::expected<EncodedAction, ActionError> encoded_action(std::string_view operation_type, std::string_view text) {
  return EncodedAction{std::string(operation_type), json::quote(text)};
}

template <OperationEnum E> EncodedAction encoded_action_or_empty(std::string_view operation_type, const E& operation) {
  auto encoded = encoded_action(operation_type, operation);
  if (!encoded) {
    return EncodedAction{std::string(operation_type), {}};
  }
  return std::move(*encoded);
}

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

std::expected<std::string, std::string> normalize_device_local_operation(std::string_view kind,
                                                                         std::string_view document) {
  for (std::size_t i = 0; i < device_local_kinds.size(); ++i) {
    if (device_local_kinds[i] == kind) {
      return normalizers[i](kind, document);
    }
  }
  return std::unexpected(std::string(unknown_device_local_kind_message));
}

#define SETTINGS_ENCODED_ACTION(E)                                                                                     \
  template std::expected<EncodedAction, ActionError> encoded_action<E>(std::string_view, const E&);                    \
  template EncodedAction encoded_action_or_empty<E>(std::string_view, const E&);

SETTINGS_ENCODED_ACTION(AccountOperation)
SETTINGS_ENCODED_ACTION(UpdateOperation)
SETTINGS_ENCODED_ACTION(KeyboardSourceOperation)
SETTINGS_ENCODED_ACTION(InputOperation)
SETTINGS_ENCODED_ACTION(TimeDateOperation)
SETTINGS_ENCODED_ACTION(PowerOperation)
SETTINGS_ENCODED_ACTION(NetworkOperation)
SETTINGS_ENCODED_ACTION(BluetoothOperation)
SETTINGS_ENCODED_ACTION(StorageOperation)
SETTINGS_ENCODED_ACTION(AudioOperation)
SETTINGS_ENCODED_ACTION(DisplayOperation)
SETTINGS_ENCODED_ACTION(PrinterOperation)
SETTINGS_ENCODED_ACTION(UserOperation)
SETTINGS_ENCODED_ACTION(AgentModelOperation)
SETTINGS_ENCODED_ACTION(DeviceMeshOperation)
SETTINGS_ENCODED_ACTION(AgentProviderOperation)
SETTINGS_ENCODED_ACTION(SettingsAction)

#undef SETTINGS_ENCODED_ACTION

} // namespace settings
