/*
 * Creates the parameter descriptions that actions declare, and replaces their option lists. A
 * parameter is taken by value and returned, so calls nest: text_param makes the parameter and
 * param_with_static_options adds its choices.
 */
#include "actions/action_params.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace settings {

kavo_actions::ActionParam boolean_param(std::string_view description) {
  kavo_actions::ActionParam param;
  param.name = param_value;
  param.description = description;
  param.kind = kavo_actions::ParamKind::boolean;
  return param;
}

kavo_actions::ActionParam number_param(std::string_view description) {
  kavo_actions::ActionParam param;
  param.name = param_value;
  param.description = description;
  param.kind = kavo_actions::ParamKind::number;
  nlohmann::ordered_json schema = nlohmann::ordered_json::object();
  // Floating literals make the bounds JSON floats, dumped as 0.0 and 1.0; integer literals would
  // be dumped as 0 and 1.
  schema["minimum"] = 0.0;
  schema["maximum"] = 1.0;
  return kavo_actions::ActionParam::with_schema(std::move(param), std::move(schema));
}

kavo_actions::ActionParam text_param(std::string_view name, std::string_view description) {
  kavo_actions::ActionParam param;
  param.name = name;
  param.description = description;
  param.kind = kavo_actions::ParamKind::text;
  return param;
}

kavo_actions::ActionParam param_with_options(kavo_actions::ActionParam param, std::vector<std::string> options) {
  // This replaces the list rather than appending, so a second call drops the first call's options.
  param.options = std::move(options);
  return param;
}

kavo_actions::ActionParam param_with_static_options(kavo_actions::ActionParam param,
                                                    const std::vector<std::string_view>& options) {
  // Each view becomes an owned string, so the parameter doesn't depend on the storage behind the
  // options.
  param.options.assign(options.begin(), options.end());
  return param;
}

} // namespace settings
