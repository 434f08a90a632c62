#pragma once
// Typed actions: actions whose arguments a decoder turns into an operation.
//
// A decoder is an immutable callable from the invocation's arguments to an
// encoded action; it never fails. The spec shares it (wrapped in an
// operation-type check when the action declares an operation kind) with
// every copy and binding, so it may be called from any thread.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/action_param.hpp>
#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings {

template <class D>
concept ActionDecoder = std::copy_constructible<D> && requires(const D& decoder, const kavo_actions::ActionArgs& args) {
  { decoder(args) } -> std::same_as<kavo_actions::EncodedAction>;
};

// What a builder hands to build_typed_action_spec.
struct TypedActionInput {
  std::string id;
  std::string label;
  // A one-line hint for the caller ("On or off on this device").
  std::string input_description;
  std::vector<kavo_actions::ActionParam> params;
  // The operation type the action produces; none for the set-setting
  // actions of "settings.action".
  std::optional<std::string> operation_kind;
  std::uint8_t flag = 0;
  std::uint8_t mode = kavo_actions::mode_effect;
};

// The runtime's operation-type check.
struct EnforceOperationType {
  std::expected<kavo_actions::EncodedAction, kavo_actions::ActionError>
  operator()(kavo_actions::EncodedAction action, std::string_view operation_type) const {
    return kavo_actions::enforce_operation_type(std::move(action), operation_type);
  }
};

// Reports a decoded action refused by the operation-type check. No decoder
// of the program produces one; the refusal means a broken builder.
void report_operation_type_mismatch(const kavo_actions::ActionError& error);

// Runs the decoder and submits what it yields to the operation-type check
// with the declared kind. A refused action becomes an empty payload of the
// declared kind, which no reader of that kind accepts, so the operation is
// refused downstream instead of running as another kind.
template <ActionDecoder Decoder, class Check = EnforceOperationType> struct EnforcingDecoder {
  std::string operation_kind;
  Decoder decoder;
  Check check{};

  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    auto checked = check(decoder(args), operation_kind);
    if (!checked) {
      report_operation_type_mismatch(checked.error());
      return kavo_actions::EncodedAction{operation_kind, {}};
    }
    return std::move(*checked);
  }
};

// The spec of a typed action: id, label, parameters, operation kind, flag
// and mode from the input; the default contract of the mode; the input
// descriptor from derive_input; and the encoder: the decoder wrapped in
// EnforcingDecoder when an operation kind is given, else the bare decoder.
template <ActionDecoder Decoder>
kavo_actions::ActionSpec build_typed_action_spec(TypedActionInput input, Decoder decoder) {
  kavo_actions::SharedEncoder encoder;
  if (input.operation_kind) {
    encoder = std::make_shared<const kavo_actions::ActionEncoder>(
        EnforcingDecoder<Decoder>{*input.operation_kind, std::move(decoder)});
  } else {
    encoder = std::make_shared<const kavo_actions::ActionEncoder>(std::move(decoder));
  }
  kavo_actions::ActionSpec spec;
  spec.input = kavo_actions::derive_input(input.params, encoder, std::move(input.input_description));
  spec.id = std::move(input.id);
  spec.label = std::move(input.label);
  spec.contract = kavo_actions::ActionContract::default_for_mode(input.mode);
  spec.params = std::move(input.params);
  spec.operation_kind = std::move(input.operation_kind);
  spec.encoder = std::move(encoder);
  spec.flag = input.flag;
  spec.mode = input.mode;
  return spec;
}

// A typed action producing operations of the given kind (flag 0). Callers
// add their contract with ActionSpec::with_contract.
template <ActionDecoder Decoder>
kavo_actions::ActionSpec typed_input_action(std::string_view id,
                                            std::string_view label,
                                            std::string_view input_description,
                                            std::uint8_t mode,
                                            std::string_view operation_kind,
                                            std::vector<kavo_actions::ActionParam> params,
                                            Decoder decoder) {
  return build_typed_action_spec(TypedActionInput{std::string(id),
                                                  std::string(label),
                                                  std::string(input_description),
                                                  std::move(params),
                                                  std::string(operation_kind),
                                                  0,
                                                  mode},
                                 std::move(decoder));
}

} // namespace settings
