/*
 * Describes a device-mesh change as one variant value that is handed to its pane through the
 * request cell. The strings are carried as they come: no struct here limits them to known roles,
 * replication settings or services.
 */
#pragma once
// `DeviceMeshOperation`: this device's role, replication, services and workspaces.

#include "operations/operation_model.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace settings::device_mesh_operation {

inline constexpr std::string_view kind = "settings.device-mesh-operation";

struct SetRole {
  static constexpr auto info = variant_info("SetRole", "role");
  std::string role;
};
struct SetReplication {
  static constexpr auto info = variant_info("SetReplication", "replication");
  std::string replication;
};
struct SetService {
  // Names and members pair up by position, so service must stay before enabled in both places. The
  // JSON is {"SetService":{"service":"x","enabled":true}}.
  static constexpr auto info = variant_info("SetService", "service", "enabled");
  std::string service;
  bool enabled = false;
};
struct SetWorkspace {
  static constexpr auto info = variant_info("SetWorkspace", "id", "enabled");
  // Read as an unsigned 64-bit number, so a negative id cannot be represented.
  std::uint64_t id = 0;
  bool enabled = false;
};

using operation_detail::operator==;

} // namespace settings::device_mesh_operation

namespace settings {

using DeviceMeshOperation = std::variant<device_mesh_operation::SetRole,
                                         device_mesh_operation::SetReplication,
                                         device_mesh_operation::SetService,
                                         device_mesh_operation::SetWorkspace>;

template <> struct EnumInfo<DeviceMeshOperation> { static constexpr std::string_view name = "DeviceMeshOperation"; };

} // namespace settings
