/*
 * Defines the clock requests, each with one field that the codec finds by the name in info. That
 * name is part of the JSON format, so renaming it there breaks documents already written, while
 * renaming the member alone does not.
 */
#pragma once
// `TimeDateOperation`: network time, time zone and clock format.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::time_date_operation {

inline constexpr std::string_view kind = "settings.time-date-operation";

struct SetAutomaticTime {
  static constexpr auto info = variant_info("SetAutomaticTime", "enabled");
  bool enabled = false;
};
struct SetTimezone {
  static constexpr auto info = variant_info("SetTimezone", "timezone");
  std::string timezone;
};
// Only a JSON bool is read, as in {"SetHourCycle":{"h24":true}}; the number 24 is a wrong type.
struct SetHourCycle {
  static constexpr auto info = variant_info("SetHourCycle", "h24");
  bool h24 = false;
};

using operation_detail::operator==;

} // namespace settings::time_date_operation

namespace settings {

using TimeDateOperation = std::
    variant<time_date_operation::SetAutomaticTime, time_date_operation::SetTimezone, time_date_operation::SetHourCycle>;

template <> struct EnumInfo<TimeDateOperation> { static constexpr std::string_view name = "TimeDateOperation"; };

} // namespace settings
