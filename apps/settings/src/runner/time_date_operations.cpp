/*
 * Carries out time and date operations, which are of two kinds: automatic time and the zone go to
 * the operating system, while the clock format is a stored locale preference.
 * time_date_system_change turns the first kind into a job for a worker and gives none for the
 * second. apply_time_date_operation runs any of them at once on the calling thread and returns the
 * outcome with its writes.
 */
#include "prefs/settings_document.hpp"
#include "runner/applied_operations.hpp"

#include <kavo_ui/setting_failure.hpp>
#include <os_actions/time.hpp>

#include <algorithm>

namespace settings {
namespace {

namespace time_op = time_date_operation;

AppliedOutcome set_automatic_time(bool enabled) {
  if (auto set = os_actions::time::set_ntp(enabled); !set) {
    return std::unexpected("automatic time could not be changed: " + set.error());
  }
  return "automatic time updated";
}

AppliedOutcome set_time_zone(const std::string& timezone) {
  // A listing that fails offers no zone.
  const auto zones = os_actions::time::list_timezones().value_or(std::vector<std::string>{});
  // An empty list, as after a failed listing, refuses every zone here, so the system is asked to
  // set just a zone that it listed itself.
  if (std::ranges::find(zones, timezone) == zones.end()) {
    return std::unexpected(std::string("time zone is not available on this device"));
  }
  if (auto set = os_actions::time::set_timezone(timezone); !set) {
    return std::unexpected("time zone could not be changed: " + set.error());
  }
  return "time zone updated";
}

// Visits an operation for immediate use. The pointer must stay valid through the visit; the two
// system changes leave the writes empty.
struct TimeChange {
  // What the clock format change stored.
  file_writer::Writes* writes;

  AppliedOutcome operator()(const time_op::SetAutomaticTime& o) const { return set_automatic_time(o.enabled); }
  AppliedOutcome operator()(const time_op::SetTimezone& o) const { return set_time_zone(o.timezone); }
  AppliedOutcome operator()(const time_op::SetHourCycle& o) const {
    // With nothing stored, the clock format is set on the defaults.
    auto saved = update_locale([&o](Locale& locale) -> std::expected<void, std::string> {
      locale.time_format = o.h24 ? HourCycle::H24 : HourCycle::H12;
      return {};
    });
    if (!saved) {
      return std::unexpected(std::string(kavo_ui::setting_not_saved_prefix) + saved.error());
    }
    // Reached after a successful save, so a failed one hands back no write to wait for.
    writes->push_back(std::move(*saved));
    return "clock format updated";
  }
};

} // namespace

std::optional<SystemChange> time_date_system_change(const TimeDateOperation& operation) {
  if (const auto* automatic = std::get_if<time_op::SetAutomaticTime>(&operation)) {
    // The value is copied into the job, since the job may run on another thread after the
    // operation is gone. The zone's name below is copied for the same reason.
    return [enabled = automatic->enabled] { return set_automatic_time(enabled); };
  }
  if (const auto* zone = std::get_if<time_op::SetTimezone>(&operation)) {
    return [timezone = zone->timezone] { return set_time_zone(timezone); };
  }
  return std::nullopt;
}

Applied apply_time_date_operation(const TimeDateOperation& operation) {
  Applied applied;
  // The visitor adds its write to this same object while the outcome is being worked out, so the
  // two are returned together.
  applied.outcome = std::visit(TimeChange{&applied.writes}, operation);
  return applied;
}

} // namespace settings
