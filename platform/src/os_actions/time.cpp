// The time service over the device's "time" section:
//   {"timezone": "Europe/Amsterdam", "ntp": true, "synchronized": true,
//    "source": "pool.ntp.org", "zoneinfo": "/usr/share/zoneinfo",
//    "timezones": [...],   (optional: the accepted zones; else tzdata.zi of "zoneinfo")
//    "now": 1796998500}    (optional: the clock stands at these seconds since the epoch)

#include <os_actions/time.hpp>
#include <os_actions/tzif.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>
#include <stored_file/stored_file.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <set>
#include <sstream>

namespace os_actions::time {
namespace {

// Tells the device's date and time as English text and keeps its time zone and network-time
// settings in the device store. For the texts, device_local_time takes the fixed or running clock
// and adds the zone's UTC offset, and date_text or clock_text formats the result. Zone names come
// from the section's own list or from tzdata.zi, and set_timezone accepts only names that
// list_timezones would return from the same section.
constexpr std::string_view service = "time";
constexpr std::string_view default_zoneinfo = "/usr/share/zoneinfo";

constexpr std::array<std::string_view, 7> weekday_names = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> month_names = {"January",
                                                          "February",
                                                          "March",
                                                          "April",
                                                          "May",
                                                          "June",
                                                          "July",
                                                          "August",
                                                          "September",
                                                          "October",
                                                          "November",
                                                          "December"};

// The instants the texts are written for: the years 1 to 9999 in UTC.
constexpr double earliest_now = -62135596800.0;
constexpr double latest_now = 253402300799.0;

std::filesystem::path zoneinfo_of(const sim::Json& section) {
  return sim::text_member(section, "zoneinfo").value_or(std::string(default_zoneinfo));
}

// Both sources pass through a std::set, so the names come back sorted and without duplicates,
// which the binary search in set_timezone relies on. A "timezones" member replaces tzdata.zi even
// when it is empty, and then no zone can be set. Entries that are not text are skipped.
std::expected<std::vector<std::string>, std::string> zones_of(const sim::Json& section) {
  if (auto listed = section.find("timezones"); listed != section.end()) {
    if (!listed->is_array()) {
      return std::unexpected("the time service's zone list is malformed");
    }
    std::set<std::string> zones;
    for (const auto& zone : *listed) {
      if (zone.is_string()) {
        zones.insert(zone.get<std::string>());
      }
    }
    return std::vector<std::string>(zones.begin(), zones.end());
  }
  return load_tzdata_zones(zoneinfo_of(section) / "tzdata.zi");
}

// The instant the device's clock shows.
std::expected<std::chrono::sys_seconds, std::string> device_now(const sim::Json& section) {
  if (auto now = sim::number_member(section, "now")) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The limits also keep the cast to 64 bits below within range.
    if (!(*now >= earliest_now && *now <= latest_now)) {
      return std::unexpected("the device's clock stands outside the years 1 to 9999");
    }
    // Floor rounds toward the past on both sides of the epoch, as the system clock's branch does:
    // -0.5 becomes -1, where a plain cast would give 0.
    return std::chrono::sys_seconds(std::chrono::seconds(static_cast<std::int64_t>(std::floor(*now))));
  }
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// The device's clock in its zone; an unknown zone reads as UTC.
std::expected<std::chrono::local_seconds, std::string> device_local_time(std::string_view operation) {
  auto section = sim::device().read(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  auto now = device_now(*section);
  if (!now) {
    return std::unexpected("the clock cannot be formatted: " + now.error());
  }
  auto zone = sim::text_member(*section, "timezone").value_or("Etc/UTC");
  // The offset is looked up for this very instant, since a zone's offset can change during the
  // year. With an offset of 3600 seconds, 1796998500, which is 14:15 UTC, reads as 15:15 on Friday
  // 11 December 2026.
  auto offset = tzif::utc_offset(zoneinfo_of(*section), zone, *now);
  return std::chrono::local_seconds(now->time_since_epoch() + offset);
}

// Pads one digit, so 5 becomes "05". It expects a value that is not negative.
std::string two_digits(long value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// "Saturday 12 December 2026".
std::string date_text(std::chrono::local_seconds local) {
  auto day = std::chrono::floor<std::chrono::days>(local);
  std::chrono::year_month_day date(day);
  // c_encoding counts from Sunday as 0, which is why the table starts there. Months count from 1,
  // hence the subtraction below.
  std::string text(weekday_names[std::chrono::weekday(day).c_encoding()]);
  text += " " + std::to_string(static_cast<unsigned>(date.day())) + " ";
  text += month_names[static_cast<unsigned>(date.month()) - 1];
  text += " " + std::to_string(static_cast<int>(date.year()));
  return text;
}

// "14:05", or "2:05 PM" on a 12-hour clock.
std::string clock_text(std::chrono::local_seconds local, bool h24) {
  // Subtracting the start of the day leaves the time since local midnight. As floor rounds down
  // before 1970 as well, the difference is never negative.
  std::chrono::hh_mm_ss time(local - std::chrono::floor<std::chrono::days>(local));
  auto minutes = ":" + two_digits(time.minutes().count());
  if (h24) {
    return two_digits(time.hours().count()) + minutes;
  }
  auto half = std::chrono::is_am(time.hours()) ? " AM" : " PM";
  // make12 turns hour 0 into 12 and hour 13 into 1, so 00:05 reads "12:05 AM" and 13:05 reads
  // "1:05 PM". The hour is not padded here, unlike on the 24-hour clock.
  return std::to_string(std::chrono::make12(time.hours()).count()) + minutes + half;
}

} // namespace

std::expected<std::string, std::string> now_date() {
  auto local = device_local_time("now_date");
  if (!local) {
    return std::unexpected(local.error());
  }
  return date_text(*local);
}

std::expected<std::string, std::string> now_clock(bool h24) {
  auto local = device_local_time("now_clock");
  if (!local) {
    return std::unexpected(local.error());
  }
  return clock_text(*local, h24);
}

// A failed read gives an empty status, not an error, and a member that is not reported stays empty
// on its own.
TimeSyncStatus get_time_sync_status() {
  auto section = sim::device().read(service, "get_time_sync_status");
  if (!section) {
    return {};
  }
  return TimeSyncStatus{
      sim::text_member(*section, "timezone"),
      sim::text_member(*section, "source"),
      sim::flag_member(*section, "ntp"),
      sim::flag_member(*section, "synchronized"),
  };
}

// Unlike get_time_sync_status, this must answer yes or no, so a missing flag is an error and is
// not taken as off.
std::expected<bool, std::string> get_ntp() {
  auto section = sim::device().read(service, "get_ntp");
  if (!section) {
    return std::unexpected(section.error());
  }
  if (auto ntp = sim::flag_member(*section, "ntp")) {
    return *ntp;
  }
  return std::unexpected("the time service does not report network time");
}

std::expected<void, std::string> set_ntp(bool enabled) {
  return sim::device().update(service, "set_ntp", [&](sim::Json& section) -> sim::Result {
    section["ntp"] = enabled;
    // The clock follows network time: turned off it is no longer kept in
    // step, turned on it is taken as synchronized at once.
    section["synchronized"] = enabled;
    return {};
  });
}

std::expected<std::vector<std::string>, std::string> list_timezones() {
  auto section = sim::device().read(service, "list_timezones");
  if (!section) {
    return std::unexpected(section.error());
  }
  return zones_of(*section);
}

// The name must match a listed zone exactly, including upper and lower case. The list is taken
// from the section being updated, and "timezone" is written only after the check.
std::expected<void, std::string> set_timezone(std::string_view timezone) {
  return sim::device().update(service, "set_timezone", [&](sim::Json& section) -> sim::Result {
    auto zones = zones_of(section);
    if (!zones) {
      return std::unexpected(zones.error());
    }
    if (!std::binary_search(zones->begin(), zones->end(), timezone)) {
      return std::unexpected("invalid or not installed time zone \"" + std::string(timezone) + "\"");
    }
    section["timezone"] = std::string(timezone);
    return {};
  });
}

// Collects zone and link names from the tzdata text, in the short form ("Z", "L") and the long one
// ("Zone", "Link"). Other lines, such as rules and a zone's continuation lines, match neither and
// are skipped. An unreadable file is an error, while a file without zones gives an empty list.
std::expected<std::vector<std::string>, std::string> load_tzdata_zones(const std::filesystem::path& tzdata_zi) {
  auto text = stored_file::read(tzdata_zi);
  if (!text) {
    return std::unexpected("the time zone list cannot be read from " + tzdata_zi.string());
  }
  std::istringstream in(*text);
  std::set<std::string> zones;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    // Declared inside the loop, so a short line leaves the later words empty and does not keep
    // those of the line before.
    std::string kind;
    std::string first;
    std::string second;
    words >> kind >> first >> second;
    if ((kind == "Z" || kind == "Zone") && !first.empty()) {
      zones.insert(first);
    } else if ((kind == "L" || kind == "Link") && !second.empty()) {
      // A link names its target first and the new name second: "L Europe/Brussels
      // Europe/Amsterdam" adds Europe/Amsterdam. The target has a line of its own.
      zones.insert(second);
    }
  }
  return std::vector<std::string>(zones.begin(), zones.end());
}

} // namespace os_actions::time
