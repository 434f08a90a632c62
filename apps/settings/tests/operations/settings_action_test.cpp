/*
 * Checks the two renderings of a settings action, a JSON tree whose dump is compared as text and a
 * debug text that names variant, fields and value.
 */
#include "operations/settings_action.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

using namespace settings;

SettingsAction set(std::string key, SettingValue value) {
  return settings_action::SetSetting{std::move(key), std::move(value)};
}

TEST(SettingsActionTree, HasTheShapeOfTheText) {
  EXPECT_EQ(settings_action_tree(set("appearance.high_contrast", setting_value::Bool{true})).dump(),
            R"({"SetSetting":{"key":"appearance.high_contrast","value":{"Bool":true}}})");
  EXPECT_EQ(settings_action_tree(set("k", setting_value::Int{-3})).dump(),
            R"({"SetSetting":{"key":"k","value":{"Int":-3}}})");
  // JSON has no infinity, and the library dumps a non-finite number as null, so the Float tag
  // survives but the number does not.
  EXPECT_EQ(settings_action_tree(set("k", setting_value::Float{std::numeric_limits<double>::infinity()})).dump(),
            R"({"SetSetting":{"key":"k","value":{"Float":null}}})");
  EXPECT_EQ(settings_action_tree(set("k", setting_value::Text{"x"})).begin().key(), "SetSetting");
}

TEST(SettingsActionDebugText, PrintsVariantFieldsAndValue) {
  EXPECT_EQ(debug_text(set("appearance.high_contrast", setting_value::Bool{true})),
            R"(SetSetting { key: "appearance.high_contrast", value: Bool(true) })");
  EXPECT_EQ(debug_text(SettingValue{setting_value::Int{-3}}), "Int(-3)");
  EXPECT_EQ(debug_text(SettingValue{setting_value::Float{0.5}}), "Float(0.5)");
  EXPECT_EQ(debug_text(SettingValue{setting_value::Float{1e20}}), "Float(1e20)");
  // The input holds a real quotation mark and a real line break; the raw string expects each as a
  // backslash escape, which keeps the debug text on one line.
  EXPECT_EQ(debug_text(SettingValue{setting_value::Text{"a\"b\n"}}), R"(Text("a\"b\n"))");
}

} // namespace
