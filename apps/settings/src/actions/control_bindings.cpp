/*
 * Builds the argument object a control sends for its value, always with a single named entry. Each
 * encoder only chooses the entry's name and leaves the rest to single_argument, so the name it
 * uses has to be the one the bound action declares as its parameter.
 */
#include "actions/control_bindings.hpp"

#include "actions/action_params.hpp"

#include <cmath>

namespace settings {

kavo_actions::ActionArgs single_argument(std::string name, nlohmann::ordered_json value) {
  kavo_actions::ActionArgs args;
  args.set(std::move(name), std::move(value));
  return args;
}

kavo_actions::ActionArgs encode_bool_value(bool value) {
  return single_argument(std::string(param_value), value);
}

kavo_actions::ActionArgs encode_number_value(double value) {
  // JSON has no NaN or infinity, so such a number is sent as an explicit null under the same name,
  // while 0.5 stays 0.5.
  return single_argument(std::string(param_value),
                         std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json());
}

kavo_actions::ActionArgs encode_choice(std::string value) {
  return single_argument(std::string(param_choice), std::move(value));
}

kavo_actions::ActionArgs encode_percent(std::string value) {
  return single_argument(std::string(param_percent), std::move(value));
}

kavo_actions::ActionArgs NamedTextEncoder::operator()(std::string value) const {
  return single_argument(name, std::move(value));
}

NamedTextEncoder encode_named_text(std::string_view name) {
  return NamedTextEncoder{std::string(name)};
}

} // namespace settings
