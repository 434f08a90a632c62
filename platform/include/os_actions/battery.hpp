#pragma once
// The battery of the device and its hardware charge-cap control.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace os_actions::battery {

// How the hardware limits charging.
enum class ChargeControlMode : std::uint8_t {
  // A stop threshold in percent.
  stop_threshold = 0,
  // A discrete conservation mode with a fixed cap.
  conservation = 1,
  // Start and end thresholds that move together.
  paired_thresholds = 2,
};

struct ChargeCapability {
  // The cap percentages the hardware accepts, in the hardware's order.
  std::vector<std::uint32_t> allowed;
  // The cap now in force.
  std::uint32_t current = 100;
  // For a stop threshold: the kernel also has a start threshold, moved only
  // when a lower cap requires it.
  bool adjusts_start = false;
  ChargeControlMode mode = ChargeControlMode::stop_threshold;

  friend bool operator==(const ChargeCapability&, const ChargeCapability&) = default;
};

// The error text of a device without charge-cap control.
inline constexpr std::string_view no_charge_control_text = "the battery has no charge-cap control";

// The charge-cap control, or an error text: the device has none (no battery,
// or a battery without the control) or the service failed.
std::expected<ChargeCapability, std::string> charge_capability();

} // namespace os_actions::battery
