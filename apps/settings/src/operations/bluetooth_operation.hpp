/*
 * Describes a Bluetooth request as a variant with one struct per action. Each struct's info gives
 * the JSON name and field names, which the codec pairs with the tied members. In the list of
 * device-local kinds this enum takes the request_cell road, so a pane carries it out.
 */
#pragma once
// `BluetoothOperation`: the Bluetooth adapter and its devices; `path` names a device as the Bluetooth backend does.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::bluetooth_operation {

// DeviceLocalKind takes this by reference as a template argument, so it must remain a
// namespace-scope constant with linkage, not a temporary or a local.
inline constexpr std::string_view kind = "settings.bluetooth-operation";

struct SetPowered {
  static constexpr auto info = variant_info("SetPowered", "enabled");
  bool enabled = false;
};
struct StartScan {
  static constexpr auto info = variant_info("StartScan");
};
struct Refresh {
  static constexpr auto info = variant_info("Refresh");
};
struct Pair {
  static constexpr auto info = variant_info("Pair", "path");
  std::string path;
};
struct Connect {
  static constexpr auto info = variant_info("Connect", "path");
  std::string path;
};
struct Disconnect {
  static constexpr auto info = variant_info("Disconnect", "path");
  std::string path;
};
struct Forget {
  static constexpr auto info = variant_info("Forget", "path");
  std::string path;
};

using operation_detail::operator==;

} // namespace settings::bluetooth_operation

namespace settings {

using BluetoothOperation = std::variant<bluetooth_operation::SetPowered,
                                        bluetooth_operation::StartScan,
                                        bluetooth_operation::Refresh,
                                        bluetooth_operation::Pair,
                                        bluetooth_operation::Connect,
                                        bluetooth_operation::Disconnect,
                                        bluetooth_operation::Forget>;

// Used in read errors, for example "struct variant BluetoothOperation::Pair" when that record's
// content has the wrong type.
template <> struct EnumInfo<BluetoothOperation> { static constexpr std::string_view name = "BluetoothOperation"; };

} // namespace settings
