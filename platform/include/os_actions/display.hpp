#pragma once
// The display backlight and the ambient-light sensor.

#include <expected>
#include <string>

namespace os_actions::display {

// The backlight level, 0 to 1.
std::expected<float, std::string> get_brightness();

// The device has an ambient-light sensor that automatic brightness can follow.
bool has_ambient_light_sensor();

// Sets the backlight to `percent` (0 to 100; values outside are clamped).
std::expected<void, std::string> set_brightness(float percent);

} // namespace os_actions::display
