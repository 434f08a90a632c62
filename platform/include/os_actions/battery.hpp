#pragma once
// The battery of the device, the other power devices and the hardware
// charge-cap control.

#include <cstdint>
#include <expected>
#include <optional>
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

// The battery as the power service reports it.
struct BatteryInfo {
  bool present = false;
  std::uint32_t percent = 0;
  // The service's state word: "charging", "discharging", "full",
  // "not-charging" or "unknown".
  std::string state = "unknown";
  std::optional<std::uint32_t> cycles;
  // Full-charge capacity against the design capacity, when reported.
  std::optional<std::uint32_t> health;
  // The cap the hardware confirmed since the facts were read.
  std::optional<std::uint32_t> confirmed_limit;

  // The battery of this device; a device without one, or whose power service
  // cannot be read, has a battery that is not present.
  static BatteryInfo from_system();

  // One line on what the battery is doing, with the confirmed cap if any.
  std::string summary() const;
  std::optional<std::uint32_t> health_percent() const { return health; }
  std::string health_explanation() const;

  friend bool operator==(const BatteryInfo&, const BatteryInfo&) = default;
};

enum class PowerDeviceKind : std::uint8_t { battery = 0, ups = 1 };

// A battery or an uninterruptible supply the power service knows of.
struct PowerDevice {
  std::string name;
  std::string status;
  std::optional<std::string> model;
  std::uint32_t percent = 0;
  PowerDeviceKind kind = PowerDeviceKind::battery;

  friend bool operator==(const PowerDevice&, const PowerDevice&) = default;
};

// Every power device, the device's own battery included, in the service's order.
std::expected<std::vector<PowerDevice>, std::string> power_devices();

// The error text of a device without charge-cap control.
inline constexpr std::string_view no_charge_control_text = "the battery has no charge-cap control";

// The charge-cap control, or an error text: the device has none (no battery,
// or a battery without the control) or the service failed.
std::expected<ChargeCapability, std::string> charge_capability();

// Asks the hardware for a cap of `percent` and reads the control back: the
// returned `current` is what the hardware took, which a control that rounds
// may make another value than the one asked for.
std::expected<ChargeCapability, std::string> set_charge_limit_checked(std::uint32_t percent);

} // namespace os_actions::battery
