#pragma once
// Building resources and the ActionSpecs of their actions.
//
// Parameterless actions carry a fixed encoded action, made once when the
// spec is built: its encoder ignores the arguments and returns a copy.
// Actions with arguments are typed actions (typed_action.hpp); set-setting
// actions reach that builder through setting_input_spec.
//
// Labels are taken by value: a caller hands over an owned text or has a
// borrowed one copied.

#include "actions/action_params.hpp"
#include "actions/typed_action.hpp"
#include "operations/operation_text.hpp"
#include "operations/operations.hpp"

#include <kavo_actions/action_error.hpp>
#include <kavo_actions/action_param.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/encoded_action.hpp>
#include <kavo_actions/resource.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Resources with empty action and child lists.
kavo_actions::Resource new_resource(std::string_view id, std::string_view type, std::string_view title);
kavo_actions::Resource new_resource_owned_id(std::string id, std::string_view type, std::string_view title);
kavo_actions::Resource new_resource_owned(std::string id, std::string_view type, std::string title);

// A parameterless spec around a fixed encoded action: the default contract
// of the mode, no parameters, the encoded action as input descriptor and an
// encoder that returns it whatever the arguments.
kavo_actions::ActionSpec parameterless_spec(std::string_view id,
                                            std::string label,
                                            std::uint8_t mode,
                                            std::uint8_t flag,
                                            std::optional<std::string> operation_kind,
                                            kavo_actions::EncodedAction fixed);

// The operation encoded under the kind, which the action spec also stores; flag 0.
template <OperationEnum E>
std::expected<kavo_actions::ActionSpec, kavo_actions::ActionError> fixed_operation_spec(
    std::string_view id, std::string label, std::uint8_t mode, std::string_view operation_kind, const E& operation) {
  auto encoded = encoded_action(operation_kind, operation);
  if (!encoded) {
    return std::unexpected(std::move(encoded.error()));
  }
  return parameterless_spec(id, std::move(label), mode, 0, std::string(operation_kind), std::move(*encoded));
}

// The payload text written as a JSON string under the kind, which the action spec
// also stores; flag 0.
std::expected<kavo_actions::ActionSpec, kavo_actions::ActionError> unit_action_spec(std::string_view id,
                                                                                    std::string label,
                                                                                    std::uint8_t mode,
                                                                                    std::string_view operation_kind,
                                                                                    std::string_view payload);

// A copy of the encoded action; mode 0, no operation kind stored.
kavo_actions::ActionSpec encoded_action_spec(std::string_view id,
                                             std::string label,
                                             std::uint8_t flag,
                                             const kavo_actions::EncodedAction& encoded);

// The set-setting action encoded under the kind; mode 0, flag 0, no
// operation kind stored.
std::expected<kavo_actions::ActionSpec, kavo_actions::ActionError> settings_action_spec(std::string_view id,
                                                                                        std::string label,
                                                                                        std::string_view operation_kind,
                                                                                        const SettingsAction& action);

// A set-setting action with arguments: mode 0, no operation kind, so the
// encoder is the bare decoder.
template <ActionDecoder Decoder>
kavo_actions::ActionSpec setting_input_spec(std::string id,
                                            std::string label,
                                            std::string_view input_description,
                                            std::uint8_t flag,
                                            std::vector<kavo_actions::ActionParam> params,
                                            Decoder decoder) {
  return build_typed_action_spec(TypedActionInput{std::move(id),
                                                  std::move(label),
                                                  std::string(input_description),
                                                  std::move(params),
                                                  std::nullopt,
                                                  flag,
                                                  kavo_actions::mode_set_setting},
                                 std::move(decoder));
}

// The set-setting choice: one "choice" parameter offering the options; an
// invocation without "choice" re-sends the current value. Carries the
// settings contract.
kavo_actions::ActionSpec action_spec_set_setting(std::string_view id,
                                                 std::string_view label,
                                                 std::string_view key,
                                                 std::string_view input_description,
                                                 const std::vector<std::string_view>& options,
                                                 std::string current_value,
                                                 std::string_view choice_description = new_setting_value_description);

// Fixed operations with a contract. An operation that cannot be encoded
// gives none, and the caller publishes nothing for it.
std::optional<kavo_actions::ActionSpec> audio_operation_spec(std::string_view id,
                                                             std::string label,
                                                             const AudioOperation& operation,
                                                             const std::vector<std::string_view>& tags);
std::optional<kavo_actions::ActionSpec> printer_operation_spec(std::string_view id,
                                                               std::string label,
                                                               const PrinterOperation& operation,
                                                               const std::vector<std::string_view>& tags);
std::optional<kavo_actions::ActionSpec> bluetooth_operation_spec(std::string_view id,
                                                                 std::string label,
                                                                 const BluetoothOperation& operation,
                                                                 const std::vector<std::string_view>& tags);
std::optional<kavo_actions::ActionSpec> agent_model_operation_spec(std::string_view id,
                                                                   std::string label,
                                                                   const AgentModelOperation& operation,
                                                                   const std::vector<std::string_view>& tags);
// Tags "device-local", "input-source".
std::optional<kavo_actions::ActionSpec>
keyboard_source_operation_spec(std::string_view id, std::string label, const KeyboardSourceOperation& operation);
// The connection test carries "device-local", "accounts", "network-probe";
// every other account operation keeps the default contract of its mode.
std::optional<kavo_actions::ActionSpec>
account_operation_spec(std::string_view id, std::string label, std::uint8_t mode, const AccountOperation& operation);
// Tags "device-local", "agent-provider", no schema.
std::optional<kavo_actions::ActionSpec>
agent_provider_operation_spec(std::string_view id, std::string label, const AgentProviderOperation& operation);

} // namespace settings
