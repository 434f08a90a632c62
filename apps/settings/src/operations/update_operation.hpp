/*
 * Defines the update requests in two shapes that share one variant. Those without fields are
 * written as a bare name, such as "Check", and the three setters as an object around one field.
 * The shape follows from the number of names given to variant_info, so adding a first field to a
 * unit variant also changes its JSON from a string to an object.
 */
#pragma once
// `UpdateOperation`: system image and firmware updates.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::update_operation {

inline constexpr std::string_view kind = "settings.update-operation";

// The first alternative, and so the value of a default-constructed UpdateOperation.
struct Check {
  static constexpr auto info = variant_info("Check");
};
struct Restart {
  static constexpr auto info = variant_info("Restart");
};
struct ReviewRollback {
  static constexpr auto info = variant_info("ReviewRollback");
};
struct Rollback {
  static constexpr auto info = variant_info("Rollback");
};
struct RefreshFirmware {
  static constexpr auto info = variant_info("RefreshFirmware");
};
struct InstallFirmware {
  static constexpr auto info = variant_info("InstallFirmware");
};
struct SetAutomatic {
  static constexpr auto info = variant_info("SetAutomatic", "enabled");
  bool enabled = false;
};
// Holds any string, the empty one included; no set of schedules is checked here.
struct SetSchedule {
  static constexpr auto info = variant_info("SetSchedule", "schedule");
  std::string schedule;
};
// The field is "allowed", not "enabled" as in SetAutomatic: {"SetMetered":{"enabled":true}} fails,
// since the unknown member is skipped and the expected one is then missing.
struct SetMetered {
  static constexpr auto info = variant_info("SetMetered", "allowed");
  bool allowed = false;
};

using operation_detail::operator==;

} // namespace settings::update_operation

namespace settings {

using UpdateOperation = std::variant<update_operation::Check,
                                     update_operation::Restart,
                                     update_operation::ReviewRollback,
                                     update_operation::Rollback,
                                     update_operation::RefreshFirmware,
                                     update_operation::InstallFirmware,
                                     update_operation::SetAutomatic,
                                     update_operation::SetSchedule,
                                     update_operation::SetMetered>;

template <> struct EnumInfo<UpdateOperation> { static constexpr std::string_view name = "UpdateOperation"; };

} // namespace settings
