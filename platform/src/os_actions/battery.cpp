// The battery over the device's "power" section:
//   {"battery": {"present": true, "percent": 78, …,
//                "charge_control": {"mode": "stop_threshold", "allowed": [60, 80, 100],
//                                   "current": 100, "adjusts_start": true}}}
// A battery without "charge_control" (or a device without "battery") has no
// charge-cap control.

#include <os_actions/battery.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <array>

namespace os_actions::battery {
namespace {

constexpr std::string_view service = "power";

// The JSON names of the modes, indexed by the enumeration's value.
constexpr std::array<std::string_view, 3> mode_names = {"stop_threshold", "conservation", "paired_thresholds"};

std::optional<ChargeControlMode> mode_of(const sim::Json& control) {
  auto name = sim::text_member(control, "mode");
  if (!name) {
    return ChargeControlMode::stop_threshold;
  }
  for (std::size_t index = 0; index < mode_names.size(); ++index) {
    if (mode_names[index] == *name) {
      return static_cast<ChargeControlMode>(index);
    }
  }
  return std::nullopt;
}

std::expected<ChargeCapability, std::string> capability_of(const sim::Json& control) {
  auto malformed = std::unexpected(std::string("the power service's charge control is malformed"));
  auto mode = mode_of(control);
  auto allowed = control.find("allowed");
  if (!mode || allowed == control.end() || !allowed->is_array()) {
    return malformed;
  }
  ChargeCapability capability;
  capability.mode = *mode;
  for (const auto& percent : *allowed) {
    auto value = sim::integer_in_range(percent, 0, 100);
    if (!value) {
      return malformed;
    }
    capability.allowed.push_back(static_cast<std::uint32_t>(*value));
  }
  capability.current = sim::integer_member<std::uint32_t>(control, "current").value_or(100);
  capability.adjusts_start = sim::flag_member(control, "adjusts_start").value_or(false);
  return capability;
}

} // namespace

std::expected<ChargeCapability, std::string> charge_capability() {
  auto section = sim::device().read(service, "charge_capability");
  if (!section) {
    return std::unexpected(section.error());
  }
  auto battery = section->find("battery");
  if (battery == section->end() || !battery->is_object() || !sim::flag_member(*battery, "present").value_or(true)) {
    return std::unexpected(std::string(no_charge_control_text));
  }
  auto control = battery->find("charge_control");
  if (control == battery->end() || !control->is_object()) {
    return std::unexpected(std::string(no_charge_control_text));
  }
  return capability_of(*control);
}

} // namespace os_actions::battery
