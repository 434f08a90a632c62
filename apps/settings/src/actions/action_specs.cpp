/*
 * Turns operations and settings actions into ActionSpecs and builds the resources that hold them.
 * Fixed actions are encoded up front and meet in parameterless_spec, which sets the default
 * contract of the mode; functions that need another contract replace it afterwards. The builders
 * for single operation kinds go through spec_with_contract and report a failed encoding as an
 * empty optional, while unit_action_spec and settings_action_spec pass the error on. Only
 * action_spec_set_setting makes a spec with a parameter, whose decoder runs on the arguments.
 */
#include "actions/action_specs.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/setting_decoders.hpp"

#include <memory>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionContract;
using kavo_actions::ActionSpec;
using kavo_actions::EncodedAction;

// Holds its own copy of the encoded action and returns another on each call, so repeated
// invocations give the same result and the encoder doesn't refer back to its spec.
struct FixedEncoder {
  EncodedAction action;
  EncodedAction operator()(const kavo_actions::ActionArgs&) const { return action; }
};

// Encodes the operation and then swaps in the contract. An encoding error becomes an empty
// optional and its details are dropped; an empty contract is no failure but keeps the default
// contract of the mode.
template <OperationEnum E>
std::optional<ActionSpec> spec_with_contract(std::string_view id,
                                             std::string label,
                                             std::uint8_t mode,
                                             std::string_view kind,
                                             const E& operation,
                                             std::optional<ActionContract> contract) {
  auto spec = fixed_operation_spec(id, std::move(label), mode, kind, operation);
  if (!spec) {
    return std::nullopt;
  }
  if (!contract) {
    // The spec sits inside an expected while the function returns an optional, so it is moved out
    // explicitly; returning the dereferenced value alone would copy it.
    return std::move(*spec);
  }
  return ActionSpec::with_contract(std::move(*spec), std::move(*contract));
}

} // namespace

kavo_actions::Resource new_resource(std::string_view id, std::string_view type, std::string_view title) {
  return kavo_actions::Resource{std::string(id), std::string(type), std::string(title), {}, {}};
}

// For ids put together at run time: the id is moved in, while type and title are still copied.
kavo_actions::Resource new_resource_owned_id(std::string id, std::string_view type, std::string_view title) {
  return kavo_actions::Resource{std::move(id), std::string(type), std::string(title), {}, {}};
}

// Here id and title are both moved, which suits titles that are made at run time too.
kavo_actions::Resource new_resource_owned(std::string id, std::string_view type, std::string title) {
  return kavo_actions::Resource{std::move(id), std::string(type), std::move(title), {}, {}};
}

ActionSpec parameterless_spec(std::string_view id,
                              std::string label,
                              std::uint8_t mode,
                              std::uint8_t flag,
                              std::optional<std::string> operation_kind,
                              EncodedAction fixed) {
  ActionSpec spec;
  spec.id = std::string(id);
  spec.label = std::move(label);
  // Later contract changes replace this one whole, so a caller's contract must bring its own tags
  // and markers.
  spec.contract = ActionContract::default_for_mode(mode);
  spec.operation_kind = std::move(operation_kind);
  // The encoder must copy the action before the next statement moves it into the input descriptor;
  // in the other order it would hold a moved-from action and send that on every invocation.
  spec.encoder = std::make_shared<const kavo_actions::ActionEncoder>(FixedEncoder{fixed});
  spec.input = std::move(fixed);
  spec.flag = flag;
  spec.mode = mode;
  return spec;
}

std::expected<ActionSpec, kavo_actions::ActionError> unit_action_spec(std::string_view id,
                                                                      std::string label,
                                                                      std::uint8_t mode,
                                                                      std::string_view operation_kind,
                                                                      std::string_view payload) {
  // Encoding comes first, so on failure no spec is built and the caller gets the encoder's error
  // unchanged.
  auto encoded = encoded_action(operation_kind, payload);
  if (!encoded) {
    return std::unexpected(std::move(encoded.error()));
  }
  // The kind is used twice: it was encoded with the payload and is now stored in the spec as an
  // owned string.
  return parameterless_spec(id, std::move(label), mode, 0, std::string(operation_kind), std::move(*encoded));
}

ActionSpec
encoded_action_spec(std::string_view id, std::string label, std::uint8_t flag, const EncodedAction& encoded) {
  // The action is taken by reference and copied into the by-value parameter, so one encoded action
  // can serve several specs.
  return parameterless_spec(id, std::move(label), kavo_actions::mode_set_setting, flag, std::nullopt, encoded);
}

std::expected<ActionSpec, kavo_actions::ActionError> settings_action_spec(std::string_view id,
                                                                          std::string label,
                                                                          std::string_view operation_kind,
                                                                          const SettingsAction& action) {
  auto encoded = encoded_action(operation_kind, action);
  if (!encoded) {
    return std::unexpected(std::move(encoded.error()));
  }
  // The kind went into the encoding only. The spec stores none, which is how set-setting specs
  // differ from those of unit_action_spec.
  return parameterless_spec(id, std::move(label), kavo_actions::mode_set_setting, 0, std::nullopt, std::move(*encoded));
}

ActionSpec action_spec_set_setting(std::string_view id,
                                   std::string_view label,
                                   std::string_view key,
                                   std::string_view input_description,
                                   const std::vector<std::string_view>& options,
                                   std::string current_value,
                                   std::string_view choice_description) {
  std::vector<kavo_actions::ActionParam> params;
  // The options are offered in the order given. The parameter is named "choice", the name in
  // param_choice, so a renamed constant changes what callers of the action have to send.
  params.push_back(param_with_static_options(text_param(param_choice, choice_description), options));
  auto spec = setting_input_spec(std::string(id),
                                 std::string(label),
                                 input_description,
                                 0,
                                 std::move(params),
                                 SettingChoiceDecoder{std::move(current_value), std::string(key)});
  // The contract is attached last because with_contract takes a finished spec.
  return ActionSpec::with_contract(std::move(spec), setting_contract());
}

std::optional<ActionSpec> audio_operation_spec(std::string_view id,
                                               std::string label,
                                               const AudioOperation& operation,
                                               const std::vector<std::string_view>& tags) {
  // The kind comes from the operation's own namespace, here and in the builders below. A new
  // builder must pair the two correctly, since the compiler accepts any kind text with any
  // operation type.
  return spec_with_contract(
      id, std::move(label), kavo_actions::mode_effect, audio_operation::kind, operation, contract_tags(tags));
}

std::optional<ActionSpec> printer_operation_spec(std::string_view id,
                                                 std::string label,
                                                 const PrinterOperation& operation,
                                                 const std::vector<std::string_view>& tags) {
  // contract_tags adds nothing to the tags, so the caller has to supply "device-local" itself as
  // the first one.
  return spec_with_contract(
      id, std::move(label), kavo_actions::mode_effect, printer_operation::kind, operation, contract_tags(tags));
}

std::optional<ActionSpec> bluetooth_operation_spec(std::string_view id,
                                                   std::string label,
                                                   const BluetoothOperation& operation,
                                                   const std::vector<std::string_view>& tags) {
  // The contract is built before the encoding is tried, and is simply discarded if that fails.
  return spec_with_contract(
      id, std::move(label), kavo_actions::mode_effect, bluetooth_operation::kind, operation, contract_tags(tags));
}

std::optional<ActionSpec> agent_model_operation_spec(std::string_view id,
                                                     std::string label,
                                                     const AgentModelOperation& operation,
                                                     const std::vector<std::string_view>& tags) {
  return spec_with_contract(
      id, std::move(label), kavo_actions::mode_effect, agent_model_operation::kind, operation, contract_tags(tags));
}

std::optional<ActionSpec>
keyboard_source_operation_spec(std::string_view id, std::string label, const KeyboardSourceOperation& operation) {
  return spec_with_contract(id,
                            std::move(label),
                            kavo_actions::mode_effect,
                            keyboard_source_operation::kind,
                            operation,
                            contract_tags({"device-local", "input-source"}));
}

std::optional<ActionSpec>
account_operation_spec(std::string_view id, std::string label, std::uint8_t mode, const AccountOperation& operation) {
  // Left empty for every operation but the connection test, which makes spec_with_contract keep
  // the default contract of the given mode.
  std::optional<ActionContract> contract;
  if (std::holds_alternative<account_operation::Test>(operation)) {
    contract = contract_tags({"device-local", "accounts", "network-probe"});
  }
  // The mode comes from the caller, unlike in the other operation builders, which fix it to
  // mode_effect. A test therefore keeps the caller's mode although its contract is replaced.
  return spec_with_contract(id, std::move(label), mode, account_operation::kind, operation, std::move(contract));
}

std::optional<ActionSpec>
agent_provider_operation_spec(std::string_view id, std::string label, const AgentProviderOperation& operation) {
  return spec_with_contract(id,
                            std::move(label),
                            kavo_actions::mode_effect,
                            agent_provider_operation::kind,
                            operation,
                            agent_provider_contract());
}

} // namespace settings
