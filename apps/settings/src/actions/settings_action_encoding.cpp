/*
 * Builds SetSetting actions from borrowed or owned arguments and encodes a finished action under
 * the settings namespace. The builders test neither key nor value; accepts_setting is the separate
 * check for that.
 */
#include "actions/settings_action_encoding.hpp"

#include "operations/operation_text.hpp"

#include <utility>

namespace settings::settings_action {

SettingsAction set_bool(std::string_view key, bool value) {
  return SetSetting{std::string(key), setting_value::Bool{value}};
}

SettingsAction set_text(std::string_view key, std::string_view value) {
  return SetSetting{std::string(key), setting_value::Text{std::string(value)}};
}

SettingsAction set_string(std::string_view key, std::string value) {
  // The by-value parameter is moved on, so a caller that moves its string in avoids a copy.
  return SetSetting{std::string(key), setting_value::Text{std::move(value)}};
}

SettingsAction set_text_cloned(std::string_view key, const std::string& value) {
  return SetSetting{std::string(key), setting_value::Text{value}};
}

} // namespace settings::settings_action

namespace settings {

kavo_actions::EncodedAction encode_settings_action(const SettingsAction& action) {
  return encoded_action_or_empty(settings_action_namespace, action);
}

} // namespace settings
