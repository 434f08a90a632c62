// The history over the device's "power" section:
//   {"history": [{"time": 1765584000, "percent": 81}, …]}

#include <kavo_power_mgmt/history.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <optional>

namespace kavo_power_mgmt::history {

std::expected<std::vector<BatterySample>, std::string> load_battery_history() {
  auto section = sim::device().look("power", "load_battery_history");
  if (!section) {
    return std::unexpected(section.error());
  }
  auto samples = sim::list_member(**section, "history", "power", "charge history", [](const sim::Json& entry) {
    std::optional<BatterySample> sample;
    auto time = sim::integer_member<std::int64_t>(entry, "time");
    auto percent = sim::integer_member<std::uint32_t>(entry, "percent");
    if (time && percent && *percent <= 100) {
      sample = BatterySample{*time, *percent};
    }
    return sample;
  });
  if (samples) {
    // Samples appended by hand may be out of order; the line reads left to right in time.
    std::ranges::stable_sort(*samples, {}, &BatterySample::time);
  }
  return samples;
}

} // namespace kavo_power_mgmt::history
