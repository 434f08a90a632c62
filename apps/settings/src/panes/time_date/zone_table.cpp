/*
 * Turns the installed tzdata tables into the zones the map can place. load_map_zones() reads one
 * table and splits it into lines, parse_zone_line() checks and splits each line, and
 * parse_zone_coordinate() converts the two halves of its position. A line that does not fit is
 * skipped without stopping the rest. The set of names already taken is shared across the lines of
 * one load, so a zone appears at most once.
 */
#include "panes/time_date/zone_table.hpp"

#include "pane_lists/list_orders.hpp"
#include "text/unicode_text.hpp"

#include <stored_file/stored_file.hpp>
#include <text_forms/utf8.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace settings::panes {
namespace {

constexpr std::string_view middle_dot_separator = " \u00b7 ";

// A run of ASCII digits as a number; none for anything else.
std::optional<double> digits_value(std::string_view digits) {
  // Empty input gives 0, which parse_zone_coordinate() relies on when the seconds are left out.
  double value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

std::int32_t to_millionths(double degrees) {
  const double scaled = std::round(degrees * 1'000'000.0);
  // NaN must be caught before the comparisons, which it would all fail, and the limits before the
  // cast, which is undefined for a value that does not fit.
  if (std::isnan(scaled)) {
    return 0;
  }
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  if (scaled <= low) {
    return low;
  }
  if (scaled >= high) {
    return high;
  }
  return static_cast<std::int32_t>(scaled);
}

std::string replaced(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

// Unreadable and invalid UTF-8 files both give none, so either sends the caller to the fallback
// table.
std::optional<std::string> utf8_text_of(const std::filesystem::path& path) {
  auto text = stored_file::read(path);
  if (!text || !text_forms::is_valid_utf8(*text)) {
    return std::nullopt;
  }
  return std::move(*text);
}

} // namespace

ZoneTables ZoneTables::installed() {
  return {"/usr/share/zoneinfo/zone1970.tab", "/usr/share/zoneinfo/zone.tab"};
}

// Takes a sign, two degree digits for latitude or three for longitude, two for minutes and
// optionally two for seconds. "+5222" as latitude is 52 + 22 / 60, about 52.3667.
std::optional<double> parse_zone_coordinate(std::string_view text, bool latitude) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) {
    return std::nullopt;
  }
  // Kept apart from the digits so that "-0030" becomes -0.5; a sign on the zero degrees would be
  // lost.
  const double sign = text.front() == '-' ? -1.0 : 1.0;
  const std::string_view rest = text.substr(1);
  const std::size_t degree_digits = latitude ? 2 : 3;
  if (rest.size() != degree_digits + 2 && rest.size() != degree_digits + 4) {
    return std::nullopt;
  }
  const auto degrees = digits_value(rest.substr(0, degree_digits));
  const auto minutes = digits_value(rest.substr(degree_digits, 2));
  const auto seconds = digits_value(rest.substr(degree_digits + 2));
  if (!degrees || !minutes || !seconds) {
    return std::nullopt;
  }
  const double limit = latitude ? 90.0 : 180.0;
  if (*degrees > limit || *minutes >= 60 || *seconds >= 60) {
    return std::nullopt;
  }
  const double value = *degrees + *minutes / 60.0 + *seconds / 3600.0;
  // The limit is checked again on the sum: latitude "+9030" passes the degree check but comes to
  // 90.5.
  if (value > limit) {
    return std::nullopt;
  }
  return sign * value;
}

std::optional<ZoneLocation> parse_zone_line(std::string_view line, const ZoneNames& accepted, ZoneNames& taken) {
  // Only a "#" in the first column marks a comment; " #" is data.
  if (line.starts_with('#') || is_blank(line)) {
    return std::nullopt;
  }
  std::string_view fields[3];
  std::size_t count = 0;
  std::size_t start = 0;
  while (count < 3) {
    const auto tab = line.find('\t', start);
    fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos) {
      break;
    }
    start = tab + 1;
  }
  if (count < 3) {
    return std::nullopt;
  }
  const std::string_view coordinates = fields[1];
  const std::string name(fields[2]);
  // Unaccepted names are not recorded as taken. An accepted name is recorded before its
  // coordinates are checked, so a later line with the same name is skipped even if this one fails.
  if (!accepted.contains(name) || !taken.insert(name).second) {
    return std::nullopt;
  }
  // Starts at 1 to pass over the latitude's own sign. In "+5222+00454" it finds index 5, where the
  // longitude begins.
  const auto second_sign = coordinates.empty() ? std::string_view::npos : coordinates.find_first_of("+-", 1);
  if (second_sign == std::string_view::npos) {
    return std::nullopt;
  }
  const auto latitude = parse_zone_coordinate(coordinates.substr(0, second_sign), true);
  const auto longitude = parse_zone_coordinate(coordinates.substr(second_sign), false);
  if (!latitude || !longitude) {
    return std::nullopt;
  }
  const auto slash = name.find('/');
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  const std::string region = replaced(std::string_view(name).substr(0, slash), '_', " ");
  // Only the first slash separates the region; later ones become dots.
  // "America/Argentina/Buenos_Aires" gives region "America" and city "Argentina · Buenos Aires".
  const std::string city =
      replaced(replaced(std::string_view(name).substr(slash + 1), '_', " "), '/', middle_dot_separator);
  return ZoneLocation{name, region, city, to_millionths(*latitude), to_millionths(*longitude)};
}

std::vector<ZoneLocation> load_map_zones(const std::vector<std::string>& accepted, const ZoneTables& tables) {
  auto text = utf8_text_of(tables.primary);
  // The fallback is used only when the primary table gives no text, not when its lines yield no
  // zones.
  if (!text) {
    text = utf8_text_of(tables.fallback);
  }
  if (!text) {
    return {};
  }
  const ZoneNames accepted_set(accepted.begin(), accepted.end());
  ZoneNames taken;
  std::vector<ZoneLocation> zones;
  // The lines are views into `text`, which must stay alive and unchanged during the loop.
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (auto zone = parse_zone_line(line, accepted_set, taken)) {
      zones.push_back(std::move(*zone));
    }
  }
  // Zones that compare equal keep their order in the table.
  std::ranges::stable_sort(zones, map_zone_order);
  return zones;
}

} // namespace settings::panes
