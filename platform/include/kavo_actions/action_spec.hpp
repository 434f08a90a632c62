#pragma once
// An action a resource publishes: its id and label, its contract and
// parameters, the operation type it produces and the encoder that turns an
// invocation's arguments into an encoded action.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_contract.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/action_param.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavo_actions {

// Shared by a spec, its copies and the bindings made from it; immutable, so
// it may be called from any thread.
using ActionEncoder = std::function<EncodedAction(const ActionArgs&)>;
using SharedEncoder = std::shared_ptr<const ActionEncoder>;

// What a caller learns about an action's input: the fixed encoded action of a
// parameterless action, or a JSON schema of its parameters (derive_input).
using ActionInput = std::variant<EncodedAction, nlohmann::ordered_json>;

// Mode bytes: how an invoked action is carried out.
inline constexpr std::uint8_t mode_set_setting = 0; // runs under "settings.action"
inline constexpr std::uint8_t mode_effect = 1;      // starts an effect operation
inline constexpr std::uint8_t mode_no_effect = 2;   // starts an update operation

struct ActionSpec {
  std::string id;
  std::string label;
  ActionContract contract;
  std::vector<ActionParam> params;
  std::optional<std::string> operation_kind;
  ActionInput input;
  SharedEncoder encoder;
  // Kept for the runtime; 0 in every spec.
  std::uint8_t flag = 0;
  std::uint8_t mode = mode_effect;
  bool is_privileged = false;
  bool is_destructive = false;

  // Each returns the action spec changed only in the named part.
  static ActionSpec with_contract(ActionSpec spec, ActionContract contract);
  static ActionSpec privileged(ActionSpec spec);
  static ActionSpec destructive(ActionSpec spec);

  // Checks an invocation's arguments against the parameters and gives the
  // arguments the action reads. Refused: a required parameter missing, and a
  // given parameter that is null (unless optional, when null counts as
  // absent), of another JSON kind, or a non-finite number. Arguments the
  // action does not name are ignored; option lists are not enforced (whoever
  // carries the action out refuses what it cannot do).
  static std::expected<nlohmann::ordered_json, ActionError> build_json(const ActionSpec& spec, const ActionArgs& args);

  // Runs the encoder; a spec without one gives its fixed encoded action, or
  // an empty payload of its operation kind.
  EncodedAction encode(const ActionArgs& args) const;

  friend bool operator==(const ActionSpec&, const ActionSpec&) = default;
};

// The input descriptor of an action with parameters: a JSON schema object
// {"type":"object","description":…,"properties":{…},"required":[…]} with
// one property per parameter (its JSON type, description, "enum" of its
// options and the members of its own schema).
ActionInput derive_input(const std::vector<ActionParam>& params, const SharedEncoder& encoder, std::string description);

// Passes an encoded action whose operation type is the declared one
// unchanged, and refuses any other. An encoder that must return an encoded
// action turns the refusal into an empty payload of the declared type, which
// no reader accepts.
std::expected<EncodedAction, ActionError> enforce_operation_type(EncodedAction action, std::string_view operation_type);

// A label from an identifier: "SetSetting" → "Set setting",
// "set-charge-cap" → "Set charge cap", "do_not_disturb" → "Do not disturb".
std::string humanize_identifier(std::string_view identifier);

} // namespace kavo_actions
