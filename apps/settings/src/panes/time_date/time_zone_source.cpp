/*
 * Determines the current time zone by trying sources in turn, and prepares the selector's list
 * around it. Each file reader returns none instead of failing, which lets current_time_zone() move
 * on to the next source and end at a fixed name. The zone found is then given to
 * selectable_zones(), which makes sure the list contains it.
 */
#include "panes/time_date/time_zone_source.hpp"

#include "text/unicode_text.hpp"

#include <os_actions/system_path.hpp>
#include <stored_file/stored_file.hpp>

#include <algorithm>
#include <system_error>

namespace settings::panes {
namespace {

constexpr std::string_view zoneinfo_marker = "zoneinfo/";

} // namespace

TimeZoneFiles TimeZoneFiles::of_device() {
  return {os_actions::system_path("/etc/timezone"), os_actions::system_path("/etc/localtime")};
}

std::optional<std::string> zone_in_file(const std::filesystem::path& path) {
  const auto text = stored_file::read(path);
  if (!text) {
    return std::nullopt;
  }
  const auto zone = trim_white_space(*text);
  if (zone.empty()) {
    return std::nullopt;
  }
  return std::string(zone);
}

std::optional<std::string> zone_of_link(const std::filesystem::path& link) {
  std::error_code error;
  // Reads the link's own text without following it: "/usr/share/zoneinfo/Europe/Paris" yields
  // "Europe/Paris".
  const auto target = std::filesystem::read_symlink(link, error);
  if (error) {
    return std::nullopt;
  }
  const std::string text = decode_utf8_lossy(target.native());
  const auto marker = text.find(zoneinfo_marker);
  if (marker == std::string::npos || marker + zoneinfo_marker.size() == text.size()) {
    return std::nullopt;
  }
  return text.substr(marker + zoneinfo_marker.size());
}

std::string current_time_zone(const os_actions::time::TimeSyncStatus& status, const TimeZoneFiles& files) {
  if (status.timezone) {
    return *status.timezone;
  }
  if (auto zone = zone_in_file(files.timezone)) {
    return *zone;
  }
  if (auto zone = zone_of_link(files.localtime)) {
    return *zone;
  }
  return std::string(fallback_time_zone);
}

// A failed listing counts as empty, leaving `zone` as the sole entry. Sorting happens only after
// an addition; otherwise the service's order is kept.
std::vector<std::string> selectable_zones(std::expected<std::vector<std::string>, std::string> listed,
                                          const std::string& zone) {
  auto zones = std::move(listed).value_or(std::vector<std::string>{});
  if (std::ranges::find(zones, zone) == zones.end()) {
    zones.push_back(zone);
    std::ranges::stable_sort(zones);
  }
  return zones;
}

} // namespace settings::panes
