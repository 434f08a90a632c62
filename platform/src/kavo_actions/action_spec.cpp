/*
 * Describes an action's parameters as a JSON schema, checks arguments against them and encodes the
 * action. derive_input and build_json both work from ActionParam lists, so the schema and the
 * check follow the same declarations. encode hands the arguments to the encoder as they are,
 * without running build_json, and enforce_operation_type compares an encoded action's type with
 * the expected one.
 */
#include <kavo_actions/action_spec.hpp>

#include <cmath>
#include <utility>

namespace kavo_actions {
namespace {

using Json = nlohmann::ordered_json;

// Integers and floating values both count as numbers, so 3 and 3.5 fit the same parameter.
bool fits_kind(const Json& value, ParamKind kind) {
  switch (kind) {
  case ParamKind::boolean:
    return value.is_boolean();
  case ParamKind::number:
    return value.is_number();
  case ParamKind::text:
    return value.is_string();
  }
  return false;
}

const char* json_type_name(const Json& value) {
  switch (value.type()) {
  case Json::value_t::boolean:
    return "a boolean";
  case Json::value_t::number_integer:
  case Json::value_t::number_unsigned:
  case Json::value_t::number_float:
    return "a number";
  case Json::value_t::string:
    return "a text";
  case Json::value_t::array:
    return "an array";
  case Json::value_t::object:
    return "an object";
  default:
    return "null";
  }
}

const char* kind_with_article(ParamKind kind) {
  switch (kind) {
  case ParamKind::boolean:
    return "a boolean";
  case ParamKind::number:
    return "a number";
  case ParamKind::text:
    break;
  }
  return "a text";
}

} // namespace

const char* param_kind_name(ParamKind kind) {
  switch (kind) {
  case ParamKind::boolean:
    return "boolean";
  case ParamKind::number:
    return "number";
  case ParamKind::text:
    break;
  }
  return "text";
}

// derive_input lays the keys of this schema over the ones it works out itself.
ActionParam ActionParam::with_schema(ActionParam param, nlohmann::ordered_json schema) {
  param.schema = std::move(schema);
  return param;
}

// Only mode_no_effect gets the first set of markers; any other value, even an unknown one, gets
// the second.
ActionContract ActionContract::default_for_mode(std::uint8_t mode) {
  ActionContract contract;
  contract.markers =
      mode == mode_no_effect ? std::array<std::uint8_t, 5>{0, 0, 0, 0, 1} : std::array<std::uint8_t, 5>{0, 2, 0, 1, 3};
  return contract;
}

// Like privileged and destructive below, takes the spec by value and returns it, so calls can be
// nested and a caller's own spec stays unchanged unless moved in.
ActionSpec ActionSpec::with_contract(ActionSpec spec, ActionContract contract) {
  spec.contract = std::move(contract);
  return spec;
}

ActionSpec ActionSpec::privileged(ActionSpec spec) {
  spec.is_privileged = true;
  return spec;
}

ActionSpec ActionSpec::destructive(ActionSpec spec) {
  spec.is_destructive = true;
  return spec;
}

// Copies the declared parameters into a new object and stops at the first error. Arguments that no
// parameter declares are left out silently: with only a number "a" declared, {"a": 1, "c": 2}
// gives {"a": 1}.
std::expected<nlohmann::ordered_json, ActionError> ActionSpec::build_json(const ActionSpec& spec,
                                                                          const ActionArgs& args) {
  if (!args.values.is_object()) {
    return std::unexpected(ActionError::invalid_arguments(spec.id, "the arguments must be a JSON object"));
  }
  Json checked = Json::object();
  for (const auto& param : spec.params) {
    const Json* value = args.get(param.name);
    // Null counts as absent for an optional parameter. For a required one it goes on to the kind
    // check, which reports "must be a number, not null" instead of calling it missing.
    if (value == nullptr || (value->is_null() && param.required == 0)) {
      if (param.required != 0) {
        return std::unexpected(
            ActionError::invalid_arguments(spec.id, "the required argument \"" + param.name + "\" is missing"));
      }
      continue;
    }
    if (!fits_kind(*value, param.kind)) {
      return std::unexpected(ActionError::invalid_arguments(spec.id,
                                                            "the argument \"" + param.name + "\" must be " +
                                                                kind_with_article(param.kind) + ", not " +
                                                                json_type_name(*value)));
    }
    // JSON has no NaN or infinity, and the library would write them as null, so they are refused
    // while still recognisable.
    if (value->is_number_float() && !std::isfinite(value->get<double>())) {
      return std::unexpected(
          ActionError::invalid_arguments(spec.id, "the argument \"" + param.name + "\" must be a finite number"));
    }
    checked[param.name] = *value;
  }
  return checked;
}

EncodedAction ActionSpec::encode(const ActionArgs& args) const {
  // The encoder wins over a fixed action in input; with neither, the operation kind goes out
  // alone, or an empty one if none is set.
  if (encoder && *encoder) {
    return (*encoder)(args);
  }
  if (const auto* fixed = std::get_if<EncodedAction>(&input)) {
    return *fixed;
  }
  return EncodedAction{operation_kind.value_or(""), ""};
}

ActionInput derive_input(const std::vector<ActionParam>& params, const SharedEncoder&, std::string description) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const auto& param : params) {
    Json property = Json::object();
    // JSON Schema calls this type "string", while param_kind_name says "text"; the other two names
    // agree.
    property["type"] = param.kind == ParamKind::text ? "string" : param_kind_name(param.kind);
    property["description"] = param.description;
    if (!param.options.empty()) {
      property["enum"] = param.options;
    }
    // Written last, so the parameter's own keys replace the derived type, description or enum. A
    // schema that is not an object is ignored.
    if (param.schema && param.schema->is_object()) {
      for (const auto& [key, value] : param.schema->items()) {
        property[key] = value;
      }
    }
    properties[param.name] = std::move(property);
    if (param.required != 0) {
      required.push_back(param.name);
    }
  }
  Json schema = Json::object();
  schema["type"] = "object";
  schema["description"] = std::move(description);
  schema["properties"] = std::move(properties);
  // Present even when nothing is required, as an empty array.
  schema["required"] = std::move(required);
  return schema;
}

std::expected<EncodedAction, ActionError> enforce_operation_type(EncodedAction action,
                                                                 std::string_view operation_type) {
  // The match is exact, including case; a matching action is passed on unchanged.
  if (action.operation_type != operation_type) {
    return std::unexpected(
        ActionError::operation_type_mismatch(std::string(operation_type), std::move(action.operation_type)));
  }
  return action;
}

} // namespace kavo_actions
