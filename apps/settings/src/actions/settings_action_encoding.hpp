#pragma once
// Making and encoding the set-setting action of the "settings.action"
// namespace.

#include "operations/settings_action.hpp"

#include <kavo_actions/encoded_action.hpp>

#include <string>
#include <string_view>

namespace settings {

// The namespace of set-setting payloads and the operation type of their
// encoded actions.
inline constexpr std::string_view settings_action_namespace = "settings.action";

} // namespace settings

namespace settings::settings_action {

// SetSetting with an owned key and a Bool or Text value. A borrowed text
// value is copied, an owned one taken over.
SettingsAction set_bool(std::string_view key, bool value);
SettingsAction set_text(std::string_view key, std::string_view value);
SettingsAction set_string(std::string_view key, std::string value);
SettingsAction set_text_cloned(std::string_view key, const std::string& value);

} // namespace settings::settings_action

namespace settings {

// The action's compact JSON under "settings.action"; should writing it ever
// fail, the payload is empty.
kavo_actions::EncodedAction encode_settings_action(const SettingsAction& action);

} // namespace settings
