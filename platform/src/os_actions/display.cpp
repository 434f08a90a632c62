// The backlight and the ambient-light sensor over the device's "displays" section:
//   {"backlight": 0.5,                  the level, 0 to 1
//    "ambient_light_sensor": true,
//    "backlight_delay_ms": 0}           (optional: the panel takes this long to settle)

#include <os_actions/display.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace os_actions::display {
namespace {

constexpr std::string_view service = "displays";
constexpr std::string_view backlight_key = "backlight";
constexpr float unknown_level = 0.5F;
// A scripted delay is capped so that a broken fixture cannot hang a worker.
constexpr std::int64_t longest_delay_ms = 10000;

} // namespace

std::expected<float, std::string> get_brightness() {
  auto section = sim::device().read(service, "get_brightness");
  if (!section) {
    return std::unexpected(section.error());
  }
  auto level = sim::number_member(*section, backlight_key);
  if (!level || !std::isfinite(*level)) {
    return unknown_level;
  }
  return static_cast<float>(std::clamp(*level, 0.0, 1.0));
}

bool has_ambient_light_sensor() {
  auto section = sim::device().read(service, "has_ambient_light_sensor");
  return section && sim::flag_member(*section, "ambient_light_sensor").value_or(false);
}

std::expected<void, std::string> set_brightness(float percent) {
  if (!std::isfinite(percent)) {
    return std::unexpected("the brightness is not a number");
  }
  auto section = sim::device().read(service, "set_brightness");
  if (!section) {
    return std::unexpected(section.error());
  }
  if (auto delay = sim::integer_member<std::int64_t>(*section, "backlight_delay_ms"); delay && *delay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(*delay, longest_delay_ms)));
  }
  const double level = std::clamp(static_cast<double>(percent), 0.0, 100.0) / 100.0;
  return sim::device().update(service, "set_brightness", [&](sim::Json& displays) -> sim::Result {
    displays[backlight_key] = level;
    return {};
  });
}

} // namespace os_actions::display
