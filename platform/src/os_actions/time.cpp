// The time service over the device's "time" section:
//   {"timezone": "Europe/Amsterdam", "ntp": true, "synchronized": true,
//    "source": "pool.ntp.org", "zoneinfo": "/usr/share/zoneinfo",
//    "timezones": [...],   (optional: the accepted zones; else tzdata.zi of "zoneinfo")
//    "now": 1796998500}    (optional: the clock stands at these seconds since the epoch)

#include <os_actions/time.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>
#include <stored_file/stored_file.hpp>

#include <icu_library/icu_text.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace os_actions::time {
namespace {

constexpr std::string_view service = "time";
constexpr std::string_view default_zoneinfo = "/usr/share/zoneinfo";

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
  auto folder = sim::text_member(section, "zoneinfo").value_or(std::string(default_zoneinfo));
  return load_tzdata_zones(std::filesystem::path(folder) / "tzdata.zi");
}

// The instant the device's clock shows, in ICU's milliseconds since the epoch.
UDate device_now(const sim::Json& section) {
  if (auto now = sim::number_member(section, "now")) {
    return *now * 1000.0;
  }
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// The device's clock formatted by an ICU pattern in its zone, with English names.
std::expected<std::string, std::string> format_now(std::string_view operation, std::string_view pattern) {
  auto section = sim::device().read(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  auto zone = sim::text_member(*section, "timezone").value_or("Etc/UTC");
  // An unknown zone reads as UTC ("Etc/Unknown" in ICU's terms).
  auto text = icu_library::format_date(pattern, "en", zone, device_now(*section));
  if (!text) {
    return std::unexpected("the clock cannot be formatted: " + text.error());
  }
  return *text;
}

} // namespace

std::expected<std::string, std::string> now_date() {
  return format_now("now_date", "EEEE d MMMM y");
}

std::expected<std::string, std::string> now_clock(bool h24) {
  return format_now("now_clock", h24 ? "HH:mm" : "h:mm a");
}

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
    std::string kind;
    std::string first;
    std::string second;
    words >> kind >> first >> second;
    if ((kind == "Z" || kind == "Zone") && !first.empty()) {
      zones.insert(first);
    } else if ((kind == "L" || kind == "Link") && !second.empty()) {
      zones.insert(second);
    }
  }
  return std::vector<std::string>(zones.begin(), zones.end());
}

} // namespace os_actions::time
