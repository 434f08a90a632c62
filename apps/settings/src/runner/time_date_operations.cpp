#include "prefs/settings_document.hpp"
#include "runner/applied_operations.hpp"

#include <os_actions/time.hpp>

#include <algorithm>

namespace settings {
namespace {

namespace time_op = time_date_operation;

struct TimeChange {
  AppliedOutcome operator()(const time_op::SetAutomaticTime& o) const {
    if (auto set = os_actions::time::set_ntp(o.enabled); !set) {
      return std::unexpected("automatic time could not be changed: " + set.error());
    }
    return "automatic time updated";
  }
  AppliedOutcome operator()(const time_op::SetTimezone& o) const {
    // A listing that fails offers no zone.
    const auto zones = os_actions::time::list_timezones().value_or(std::vector<std::string>{});
    if (std::ranges::find(zones, o.timezone) == zones.end()) {
      return std::unexpected(std::string("time zone is not available on this device"));
    }
    if (auto set = os_actions::time::set_timezone(o.timezone); !set) {
      return std::unexpected("time zone could not be changed: " + set.error());
    }
    return "time zone updated";
  }
  AppliedOutcome operator()(const time_op::SetHourCycle& o) const {
    // With nothing stored, the clock format is set on the defaults.
    Locale locale = load_locale().value_or(Locale{});
    locale.time_format = o.h24 ? HourCycle::H24 : HourCycle::H12;
    if (auto saved = save_locale(locale); !saved) {
      return std::unexpected("could not persist clock format: " + saved.error());
    }
    return "clock format updated";
  }
};

} // namespace

AppliedOutcome apply_time_date_operation(const TimeDateOperation& operation) {
  return std::visit(TimeChange{}, operation);
}

} // namespace settings
