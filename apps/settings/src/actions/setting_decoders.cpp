/*
 * Turns an action's single argument into an encoded SetSetting at the captured key. The decoders
 * differ in the argument they read and in what they send when it is absent.
 */
#include "actions/setting_decoders.hpp"

#include "actions/action_params.hpp"
#include "actions/settings_action_encoding.hpp"

namespace settings {

kavo_actions::EncodedAction SettingSwitchDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  return encode_settings_action(settings_action::set_bool(key, args.boolean(param_value).value_or(false)));
}

kavo_actions::EncodedAction SettingTextDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  return encode_settings_action(settings_action::set_string(key, args.text(param_choice).value_or(std::string())));
}

kavo_actions::EncodedAction SettingChoiceDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  // With a default_text of "dark" and no argument, "dark" is sent again, so a bare invocation does
  // not blank the setting.
  return encode_settings_action(settings_action::set_string(key, args.text(param_choice).value_or(default_text)));
}

} // namespace settings
