/*
 * Describes a network request, either a switch with its wanted state or an action without members.
 * It takes the request_cell road to its pane. Each switch carries the target state rather than a
 * toggle, so the request means the same whatever the current state is.
 */
#pragma once
// `NetworkOperation`: radios and network state.

#include "operations/operation_model.hpp"

#include <string_view>
#include <variant>

namespace settings::network_operation {

inline constexpr std::string_view kind = "settings.network-operation";

// BluetoothOperation has a Refresh too, and both are written as "Refresh". A reader must therefore
// know the enum beforehand, which the kind text tells it. As the first alternative, this is also
// what a default-built NetworkOperation holds.
struct Refresh {
  static constexpr auto info = variant_info("Refresh");
};
struct SetWifiEnabled {
  static constexpr auto info = variant_info("SetWifiEnabled", "enabled");
  bool enabled = false;
};
struct SetWiredEnabled {
  static constexpr auto info = variant_info("SetWiredEnabled", "enabled");
  bool enabled = false;
};
struct SetAirplaneMode {
  static constexpr auto info = variant_info("SetAirplaneMode", "enabled");
  bool enabled = false;
};
struct SetHotspot {
  static constexpr auto info = variant_info("SetHotspot", "enabled");
  bool enabled = false;
};
struct SetMobileBroadband {
  static constexpr auto info = variant_info("SetMobileBroadband", "enabled");
  bool enabled = false;
};
struct RunDiagnostics {
  // Has no members, so the JSON is just the string "RunDiagnostics".
  static constexpr auto info = variant_info("RunDiagnostics");
};

using operation_detail::operator==;

} // namespace settings::network_operation

namespace settings {

using NetworkOperation = std::variant<network_operation::Refresh,
                                      network_operation::SetWifiEnabled,
                                      network_operation::SetWiredEnabled,
                                      network_operation::SetAirplaneMode,
                                      network_operation::SetHotspot,
                                      network_operation::SetMobileBroadband,
                                      network_operation::RunDiagnostics>;

template <> struct EnumInfo<NetworkOperation> { static constexpr std::string_view name = "NetworkOperation"; };

} // namespace settings
