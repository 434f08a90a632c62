#pragma once
// The dots of the time-zone map: the zones of the installed tzdata table that
// the time service accepts, with the coordinates of their principal cities,
// west to east. Every problem with the table only leaves zones out.

#include "model/time_date/zone_location.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace settings::panes {

// The tzdata tables, tried in order; the first one that reads as UTF-8 is the
// only one used, even when it yields no zones.
struct ZoneTables {
  std::filesystem::path primary;
  std::filesystem::path fallback;

  // The installed tables: "zone1970.tab", then the older "zone.tab".
  static ZoneTables installed();
};

using ZoneNames = std::unordered_set<std::string>;

// A signed coordinate, ±DDMM[SS] for a latitude or ±DDDMM[SS] for a
// longitude, in degrees; none when it is malformed or out of range.
std::optional<double> parse_zone_coordinate(std::string_view text, bool latitude);

// One table line as the zone it places; none for a comment, a blank or
// malformed line, a zone not in `accepted`, or one already in `taken`. A zone
// joins `taken` before its coordinates are read, so its first line decides.
std::optional<ZoneLocation> parse_zone_line(std::string_view line, const ZoneNames& accepted, ZoneNames& taken);

// The zones of `accepted` that the first readable table places, in map order.
std::vector<ZoneLocation> load_map_zones(const std::vector<std::string>& accepted,
                                         const ZoneTables& tables = ZoneTables::installed());

} // namespace settings::panes
