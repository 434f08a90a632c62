/*
 * Gives a SettingsAction two forms beside its JSON text: a JSON value tree and a diagnostic line.
 * Both take out the SetSetting alternative and then visit its SettingValue, whose held type
 * decides how the value is written and whose info.name becomes the tag. They part at non-finite
 * floats, which are null in the tree but named in the diagnostic line.
 */
#include "operations/settings_action.hpp"

#include "json/float_format.hpp"
#include "json/reader.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace settings {
namespace {

// The tag keeps the numeric types apart: Int 5 gives {"Int":5}, while a Float goes under "Float".
nlohmann::ordered_json value_tree(const SettingValue& value) {
  return std::visit(
      []<typename V>(const V& variant) {
        nlohmann::ordered_json inner;
        if constexpr (std::is_same_v<V, setting_value::Float>) {
          // Null is stored in the tree itself; a NaN kept as a number would turn into null only
          // when the tree is dumped.
          inner = std::isfinite(variant.value) ? nlohmann::ordered_json(variant.value) : nlohmann::ordered_json();
        } else {
          inner = variant.value;
        }
        nlohmann::ordered_json tree = nlohmann::ordered_json::object();
        tree[std::string(V::info.name)] = std::move(inner);
        return tree;
      },
      value);
}

// Floats in diagnostics: shortest digits, exponent without "+", and the
// names of the non-finite values.
std::string debug_float(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  std::string text = json::format_f64(value);
  // Only an exponent can hold a plus, so removing the first one is enough: 1e+20 becomes 1e20,
  // while 1e-7 is unchanged.
  if (const auto plus = text.find('+'); plus != std::string::npos) {
    text.erase(plus, 1);
  }
  return text;
}

} // namespace

nlohmann::ordered_json settings_action_tree(const SettingsAction& action) {
  // This cannot throw while SetSetting is the sole alternative; with a second one, std::get would
  // throw for it.
  const auto& set = std::get<settings_action::SetSetting>(action);
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  fields["key"] = set.key;
  fields["value"] = value_tree(set.value);
  nlohmann::ordered_json tree = nlohmann::ordered_json::object();
  tree[std::string(settings_action::SetSetting::info.name)] = std::move(fields);
  return tree;
}

std::string debug_text(const SettingValue& value) {
  return std::visit(
      []<typename V>(const V& variant) {
        std::string inner;
        if constexpr (std::is_same_v<V, setting_value::Bool>) {
          inner = variant.value ? "true" : "false";
        } else if constexpr (std::is_same_v<V, setting_value::Int>) {
          inner = std::to_string(variant.value);
        } else if constexpr (std::is_same_v<V, setting_value::Float>) {
          inner = debug_float(variant.value);
        } else {
          inner = json::debug_quote(variant.value);
        }
        return std::string(V::info.name) + "(" + inner + ")";
      },
      value);
}

std::string debug_text(const SettingsAction& action) {
  const auto& set = std::get<settings_action::SetSetting>(action);
  return "SetSetting { key: " + json::debug_quote(set.key) + ", value: " + debug_text(set.value) + " }";
}

} // namespace settings
