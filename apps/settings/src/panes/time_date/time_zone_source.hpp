#pragma once
// Where the device's current time zone is read from when the time service
// does not report one, and the zone list the selector offers.

#include <os_actions/time.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

// The zone every lookup falls back to.
inline constexpr std::string_view fallback_time_zone = "Europe/Amsterdam";

// The files the zone is read from when the service reports none.
struct TimeZoneFiles {
  // Holds the zone's name ("/etc/timezone").
  std::filesystem::path timezone;
  // Links to the zone's file under a "zoneinfo" folder ("/etc/localtime").
  std::filesystem::path localtime;

  // The device's own files.
  static TimeZoneFiles of_device();
};

// The file's text without white space at either end; none when it cannot be
// read or holds nothing else.
std::optional<std::string> zone_in_file(const std::filesystem::path& path);
// What the link points to after its first "zoneinfo/"; none when it is no
// link, has no "zoneinfo/" or nothing after it.
std::optional<std::string> zone_of_link(const std::filesystem::path& link);

// The first that applies: the zone the service reports, the zone file, the
// link, fallback_time_zone.
std::string current_time_zone(const os_actions::time::TimeSyncStatus& status, const TimeZoneFiles& files);

// The zones the service accepts (none when its list failed), with `zone`
// added and the whole sorted when it was missing.
std::vector<std::string> selectable_zones(std::expected<std::vector<std::string>, std::string> listed,
                                          const std::string& zone);

} // namespace settings::panes
