/*
 * Defines the power requests as one struct per variant and joins them in the PowerOperation
 * variant that the JSON codec reads and writes. Each info supplies the JSON names and tie_fields
 * pairs them with the members by position, so names and members have to change together. Values
 * compare by alternative first and then by fields: a blank and a lock timeout with the same label
 * differ.
 */
#pragma once
// `PowerOperation`: power profiles, delays, button actions and the charge limit.

#include "operations/operation_model.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace settings::power_operation {

inline constexpr std::string_view kind = "settings.power-operation";

// Unsigned, so a negative percent has no representation; no upper bound is set here. As the first
// alternative, this is also what a default-constructed PowerOperation holds, with percent 0.
struct SetChargeLimit {
  static constexpr auto info = variant_info("SetChargeLimit", "percent");
  std::uint32_t percent = 0;
};
struct SetProfile {
  static constexpr auto info = variant_info("SetProfile", "profile");
  std::string profile;
};
struct SetAutoSuspend {
  static constexpr auto info = variant_info("SetAutoSuspend", "enabled");
  bool enabled = false;
};
struct SetBlankTimeout {
  static constexpr auto info = variant_info("SetBlankTimeout", "label");
  std::string label;
};
struct SetLockTimeout {
  static constexpr auto info = variant_info("SetLockTimeout", "label");
  std::string label;
};
// Both members are strings, so swapping them without their names would still compile and would
// silently exchange profile and label in the JSON.
struct SetSuspendTimeout {
  static constexpr auto info = variant_info("SetSuspendTimeout", "profile", "label");
  std::string profile;
  std::string label;
};
struct SetLidAction {
  static constexpr auto info = variant_info("SetLidAction", "action");
  std::string action;
};
struct SetPowerKeyAction {
  static constexpr auto info = variant_info("SetPowerKeyAction", "action");
  std::string action;
};
struct SetCriticalAction {
  static constexpr auto info = variant_info("SetCriticalAction", "action");
  std::string action;
};

using operation_detail::operator==;

} // namespace settings::power_operation

namespace settings {

using PowerOperation = std::variant<power_operation::SetChargeLimit,
                                    power_operation::SetProfile,
                                    power_operation::SetAutoSuspend,
                                    power_operation::SetBlankTimeout,
                                    power_operation::SetLockTimeout,
                                    power_operation::SetSuspendTimeout,
                                    power_operation::SetLidAction,
                                    power_operation::SetPowerKeyAction,
                                    power_operation::SetCriticalAction>;

template <> struct EnumInfo<PowerOperation> { static constexpr std::string_view name = "PowerOperation"; };

} // namespace settings
