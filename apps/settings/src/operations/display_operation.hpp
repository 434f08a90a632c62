/*
 * Describes a display change as one variant value, which travels through the request cell to its
 * pane. Some settings come in two forms: a label form that still has to be resolved, and a form
 * with the typed value. Most of the structs name their output by connector, while the brightness,
 * night light and SetScale variants name none. The last three alternatives have no members, so
 * their name is the whole request.
 */
#pragma once
// `DisplayOperation`: displays. The variants with a `label` carry the option text that was chosen; SetMode,
// SetTransform and SetColorProfile carry the resolved setting.

#include "operations/operation_model.hpp"

#include <settings_store/hardware.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace settings::display_operation {

// Bound by reference as a template argument in the list of device-local kinds, which needs an
// object with linkage.
inline constexpr std::string_view kind = "settings.display-operation";

struct SetBrightness {
  static constexpr auto info = variant_info("SetBrightness", "value");
  // Carried as a plain double; this struct sets no range for it.
  double value = 0.0;
};
struct SetAutoBrightness {
  static constexpr auto info = variant_info("SetAutoBrightness", "enabled");
  bool enabled = false;
};
struct SetNightLight {
  static constexpr auto info = variant_info("SetNightLight", "enabled");
  bool enabled = false;
};
struct SetNightLightTemperature {
  static constexpr auto info = variant_info("SetNightLightTemperature", "label");
  std::string label;
};
// Has no connector, unlike SetOutputScale, so the request itself cannot say which output is meant.
struct SetScale {
  static constexpr auto info = variant_info("SetScale", "label");
  std::string label;
};
struct SetPrimary {
  // The codec matches these names to the members by position. Swapping only the names would put
  // the connector text under "primary" in the JSON and make older documents unreadable.
  static constexpr auto info = variant_info("SetPrimary", "connector", "primary");
  std::string connector;
  bool primary = false;
};
struct SetOutputScale {
  static constexpr auto info = variant_info("SetOutputScale", "connector", "label");
  std::string connector;
  std::string label;
};
struct SetPosition {
  static constexpr auto info = variant_info("SetPosition", "connector", "label");
  std::string connector;
  std::string label;
};
struct SetMirror {
  static constexpr auto info = variant_info("SetMirror", "connector", "label");
  std::string connector;
  std::string label;
};
// Shares its payload layout with the other connector and label structs, so only the variant name
// tells them apart in JSON.
struct SetModeLabel {
  static constexpr auto info = variant_info("SetModeLabel", "connector", "label");
  std::string connector;
  std::string label;
};
struct SetTransformLabel {
  static constexpr auto info = variant_info("SetTransformLabel", "connector", "label");
  std::string connector;
  std::string label;
};
struct SetColorProfileLabel {
  static constexpr auto info = variant_info("SetColorProfileLabel", "connector", "label");
  std::string connector;
  std::string label;
};
struct SetEnabled {
  static constexpr auto info = variant_info("SetEnabled", "connector", "enabled");
  std::string connector;
  bool enabled = false;
};
struct SetMode {
  static constexpr auto info = variant_info("SetMode", "connector", "mode");
  std::string connector;
  // Becomes a nested record holding width, height and refresh_mhz. The reader takes it as an
  // object or as an array in that order.
  settings_store::hardware::OutputMode mode;
};
struct SetTransform {
  static constexpr auto info = variant_info("SetTransform", "connector", "transform");
  std::string connector;
  // The initializer gives a default-built struct a defined value. It does not stand in for a
  // missing field: transform is required on reading, so an object without it fails.
  settings_store::hardware::OutputTransform transform = settings_store::hardware::OutputTransform::normal;
};
struct SetHdr {
  static constexpr auto info = variant_info("SetHdr", "connector", "enabled");
  std::string connector;
  bool enabled = false;
};
struct SetVrr {
  static constexpr auto info = variant_info("SetVrr", "connector", "enabled");
  std::string connector;
  bool enabled = false;
};
struct SetColorProfile {
  static constexpr auto info = variant_info("SetColorProfile", "connector", "profile");
  std::string connector;
  // An empty optional is written as null. On reading, null and a missing profile key both give an
  // empty optional, but the array form must still hold an entry for it. An empty string is a
  // different value from no profile.
  std::optional<std::string> profile;
};
struct Apply {
  // With no members this is written as the bare string "Apply". The reader also accepts
  // {"Apply":null}.
  static constexpr auto info = variant_info("Apply");
};
struct Confirm {
  static constexpr auto info = variant_info("Confirm");
};
struct Revert {
  static constexpr auto info = variant_info("Revert");
};

using operation_detail::operator==;

} // namespace settings::display_operation

namespace settings {

using DisplayOperation = std::variant<display_operation::SetBrightness,
                                      display_operation::SetAutoBrightness,
                                      display_operation::SetNightLight,
                                      display_operation::SetNightLightTemperature,
                                      display_operation::SetScale,
                                      display_operation::SetPrimary,
                                      display_operation::SetOutputScale,
                                      display_operation::SetPosition,
                                      display_operation::SetMirror,
                                      display_operation::SetModeLabel,
                                      display_operation::SetTransformLabel,
                                      display_operation::SetColorProfileLabel,
                                      display_operation::SetEnabled,
                                      display_operation::SetMode,
                                      display_operation::SetTransform,
                                      display_operation::SetHdr,
                                      display_operation::SetVrr,
                                      display_operation::SetColorProfile,
                                      display_operation::Apply,
                                      display_operation::Confirm,
                                      display_operation::Revert>;

// Put before the variant name in the codec's expected-type text, as in "struct variant
// DisplayOperation::SetMode".
template <> struct EnumInfo<DisplayOperation> { static constexpr std::string_view name = "DisplayOperation"; };

} // namespace settings
