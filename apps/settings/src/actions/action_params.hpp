#pragma once
// The parameters the program's actions declare, and the setters of their
// options.

#include <kavo_actions/action_param.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Argument names the decoders read.
inline constexpr std::string_view param_value = "value";
inline constexpr std::string_view param_choice = "choice";
inline constexpr std::string_view param_label = "label";
inline constexpr std::string_view param_percent = "percent";
inline constexpr std::string_view param_endpoint = "endpoint";
inline constexpr std::string_view param_model = "model";

// Descriptions of the shared shapes.
inline constexpr std::string_view enabled_description = "Enabled";
inline constexpr std::string_view setting_on_description = "Whether this setting is on";
inline constexpr std::string_view number_description = "Value";
inline constexpr std::string_view new_setting_value_description = "New setting value";

// "value", boolean, required, with the description ("Enabled", or "Whether
// this setting is on" for set-setting switches).
kavo_actions::ActionParam boolean_param(std::string_view description);
// "value", number, required, schema {"minimum":0.0,"maximum":1.0}; the
// description is "Value" unless a section names its own.
kavo_actions::ActionParam number_param(std::string_view description = number_description);
// A required text parameter without options.
kavo_actions::ActionParam text_param(std::string_view name, std::string_view description);

// The parameter with its options replaced by the texts, in order.
kavo_actions::ActionParam param_with_options(kavo_actions::ActionParam param, std::vector<std::string> options);
kavo_actions::ActionParam param_with_static_options(kavo_actions::ActionParam param,
                                                    const std::vector<std::string_view>& options);

} // namespace settings
