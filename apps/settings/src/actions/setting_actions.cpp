/*
 * Builds two kinds of set-setting action: a toggle whose new value is fixed when the spec is
 * built, and a switch whose value is read from an argument when it is invoked. Both get the
 * settings contract as their last step.
 */
#include "actions/setting_actions.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/setting_decoders.hpp"
#include "actions/settings_action_encoding.hpp"

#include <string>
#include <utility>
#include <vector>

namespace settings {
namespace {

constexpr std::string_view turn_off_prefix = "Turn off ";
constexpr std::string_view turn_on_prefix = "Turn on ";
constexpr std::string_view on_or_off_description = "On or off";

} // namespace

kavo_actions::ActionSpec
setting_toggle_action(std::string_view id, std::string_view key, bool current_value, std::string_view label) {
  // The label names what invoking will do, not the present state. For a current value of true and
  // the label "Sound" it reads "Turn off Sound", and the payload writes false.
  std::string toggle_label(current_value ? turn_off_prefix : turn_on_prefix);
  toggle_label += label;
  // The opposite value is computed once. A spec built while the setting was true writes false
  // however often it is invoked, so it must be rebuilt after the setting changes.
  const SettingsAction payload = settings_action::set_bool(key, !current_value);
  // The label is not moved here because the fallback below still needs it.
  auto spec = settings_action_spec(id, toggle_label, settings_action_namespace, payload);
  if (!spec) {
    spec = encoded_action_spec(id, std::move(toggle_label), 0, encode_settings_action(payload));
  }
  return kavo_actions::ActionSpec::with_contract(std::move(*spec), setting_contract());
}

kavo_actions::ActionSpec bool_setting_action(std::string_view id, std::string_view label, std::string_view key) {
  std::vector<kavo_actions::ActionParam> params;
  params.push_back(boolean_param(setting_on_description));
  // The decoder owns a copy of the key, since it runs at invocation, when the caller's view may be
  // gone.
  auto spec = setting_input_spec(std::string(id),
                                 std::string(label),
                                 on_or_off_description,
                                 0,
                                 std::move(params),
                                 SettingSwitchDecoder{std::string(key)});
  return kavo_actions::ActionSpec::with_contract(std::move(spec), setting_contract());
}

} // namespace settings
