#pragma once
// The time service of the device: the time zone, network time, the zones it
// accepts and the current date and time. Every call may fail with the
// service's error text.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os_actions::time {

struct TimeSyncStatus {
  // The zone the service reports.
  std::optional<std::string> timezone;
  // The active network-time source.
  std::optional<std::string> source;
  // Network time enabled.
  std::optional<bool> ntp;
  // The clock is synchronized.
  std::optional<bool> synchronized;
};

// What the service reports; a field it does not report is absent.
TimeSyncStatus get_time_sync_status();

std::expected<bool, std::string> get_ntp();
// Turns network time on or off; the clock reads as synchronized exactly
// while it is on.
std::expected<void, std::string> set_ntp(bool enabled);

// The zone identifiers the service accepts, sorted.
std::expected<std::vector<std::string>, std::string> list_timezones();

// Sets the zone; the service refuses a zone it does not accept.
std::expected<void, std::string> set_timezone(std::string_view timezone);

// Today's date in the device's time zone, as "Saturday 12 December 2026".
std::expected<std::string, std::string> now_date();

// The time of day in the device's time zone: "14:05" with a 24-hour clock,
// else "2:05 PM".
std::expected<std::string, std::string> now_clock(bool h24);

// The zone and link names of a compiled tzdata source ("tzdata.zi"), sorted
// and without repeats.
std::expected<std::vector<std::string>, std::string> load_tzdata_zones(const std::filesystem::path& tzdata_zi);

} // namespace os_actions::time
