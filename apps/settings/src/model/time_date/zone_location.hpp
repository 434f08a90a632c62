#pragma once

#include <cstdint>
#include <string>

namespace settings {

// One time zone with the coordinates of its principal city, a dot on the time-zone map.
struct ZoneLocation {
  std::string name;              // "America/Argentina/Buenos_Aires"
  std::string region_label;      // "America"
  std::string city_label;        // "Argentina · Buenos Aires"
  std::int32_t latitude_e6 = 0;  // millionths of a degree, north positive
  std::int32_t longitude_e6 = 0; // millionths of a degree, east positive

  bool operator==(const ZoneLocation&) const = default;
};

} // namespace settings
