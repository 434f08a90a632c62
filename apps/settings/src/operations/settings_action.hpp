#pragma once
// `SettingsAction`: the payload of the "settings.action" namespace, one
// variant that writes a value at a dotted settings key.

#include "operations/operation_model.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace settings::setting_value {

struct Bool {
  static constexpr auto info = newtype_info("Bool");
  bool value = false;
};
struct Int {
  static constexpr auto info = newtype_info("Int");
  std::int64_t value = 0;
};
struct Float {
  static constexpr auto info = newtype_info("Float");
  double value = 0.0;
};
struct Text {
  static constexpr auto info = newtype_info("Text");
  std::string value;
};

using operation_detail::operator==;

} // namespace settings::setting_value

namespace settings {

using SettingValue = std::variant<setting_value::Bool, setting_value::Int, setting_value::Float, setting_value::Text>;

template <> struct EnumInfo<SettingValue> { static constexpr std::string_view name = "SettingValue"; };

} // namespace settings

namespace settings::settings_action {

struct SetSetting {
  static constexpr auto info = variant_info("SetSetting", "key", "value");
  std::string key;
  SettingValue value;
};

using operation_detail::operator==;

} // namespace settings::settings_action

namespace settings {

using SettingsAction = std::variant<settings_action::SetSetting>;

template <> struct EnumInfo<SettingsAction> { static constexpr std::string_view name = "SettingsAction"; };

// The action as a JSON value tree of the same shape as its text: an object
// with the single key "SetSetting". A non-finite float becomes null.
nlohmann::ordered_json settings_action_tree(const SettingsAction& action);

// The diagnostic text, for example
// SetSetting { key: "appearance.high_contrast", value: Bool(true) }
std::string debug_text(const SettingsAction& action);
std::string debug_text(const SettingValue& value);

} // namespace settings
