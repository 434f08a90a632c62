#pragma once
// The battery's charge history kept by the power manager: the last 30 days,
// at most one sample every 15 minutes, with no device names or serial numbers.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace kavo_power_mgmt::history {

struct BatterySample {
  // Seconds since the epoch.
  std::int64_t time = 0;
  std::uint32_t percent = 0;

  friend bool operator==(const BatterySample&, const BatterySample&) = default;
};

// The samples, oldest first, or the error text when the history cannot be read.
std::expected<std::vector<BatterySample>, std::string> load_battery_history();

} // namespace kavo_power_mgmt::history
