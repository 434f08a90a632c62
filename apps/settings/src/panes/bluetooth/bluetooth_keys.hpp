#pragma once
// The Bluetooth pane's state-document keys: the adapter's controls, and the
// per-device keys "bluetooth.device.{segment}.{action}".

#include <string>
#include <string_view>

namespace settings::panes::bluetooth_keys {

inline constexpr std::string_view enabled = "bluetooth.enabled";
inline constexpr std::string_view scan = "bluetooth.scan";
inline constexpr std::string_view refresh = "bluetooth.refresh";

// The per-device actions, in the order their keys are seeded.
inline constexpr std::string_view pair = "pair";
inline constexpr std::string_view cancel = "cancel";
inline constexpr std::string_view connect = "connect";
inline constexpr std::string_view disconnect = "disconnect";
inline constexpr std::string_view details = "details";
inline constexpr std::string_view rename = "rename";
inline constexpr std::string_view forget = "forget";
inline constexpr std::string_view cancel_forget = "cancel_forget";
inline constexpr std::string_view trusted = "trusted";
inline constexpr std::string_view alias = "alias";

} // namespace settings::panes::bluetooth_keys

namespace settings::panes {

// The text after the last "/" of the path (the whole path without one), with
// every "." made "_", so that it is one part of a dotted key.
std::string device_path_segment(std::string_view path);
// "bluetooth.device.{segment}.{action}".
std::string bluetooth_device_key(std::string_view path, std::string_view action);

} // namespace settings::panes
