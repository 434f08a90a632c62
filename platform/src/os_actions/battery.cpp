// The battery over the device's "power" section:
//   {"battery": {"present": true, "percent": 78, "state": "discharging", "cycles": 212, "health": 91,
//                "charge_control": {"mode": "stop_threshold", "allowed": [60, 80, 100],
//                                   "current": 100, "adjusts_start": true}},
//    "devices": [{"name": "BAT0", "model": "…", "kind": "battery", "percent": 78, "status": "Discharging"}]}
// A battery without "charge_control" (or a device without "battery") has no
// charge-cap control. "confirms": {"80": 60} in the control makes the
// hardware take 60 when asked for 80, as a conservation mode that rounds.

#include <os_actions/battery.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <logging/log.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace os_actions::battery {
namespace {

constexpr std::string_view service = "power";

// The JSON names of the modes, indexed by the enumeration's value.
constexpr std::array<std::string_view, 3> mode_names = {"stop_threshold", "conservation", "paired_thresholds"};

// A control without a mode is a stop threshold, but a mode with an unknown name gives an empty
// result, which capability_of reports as malformed.
std::optional<ChargeControlMode> mode_of(const sim::Json& control) {
  auto name = sim::text_member(control, "mode");
  if (!name) {
    return ChargeControlMode::stop_threshold;
  }
  for (std::size_t index = 0; index < mode_names.size(); ++index) {
    if (mode_names[index] == *name) {
      // The cast holds only while mode_names follows the enumeration's order: "conservation" is
      // found at index 1 and becomes the mode whose value is 1.
      return static_cast<ChargeControlMode>(index);
    }
  }
  return std::nullopt;
}

// The battery's charge control, or why there is none.
std::expected<sim::Json, std::string> control_of(const sim::Json& section) {
  auto battery = section.find("battery");
  // A battery that does not say whether it is present counts as present; only an explicit false
  // hides its control.
  if (battery == section.end() || !battery->is_object() || !sim::flag_member(*battery, "present").value_or(true)) {
    return std::unexpected(std::string(no_charge_control_text));
  }
  auto control = battery->find("charge_control");
  if (control == battery->end() || !control->is_object()) {
    return std::unexpected(std::string(no_charge_control_text));
  }
  // This is a copy: editing it leaves the section as it was, so a change has to be written through
  // the section itself.
  return *control;
}

// The mode and the list of allowed caps are strict, and a single bad entry rejects the whole
// control. The members read after them are lenient and fall back to defaults.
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
    // The range check also makes the cast below lossless, since no negative or oversized number
    // gets past it.
    auto value = sim::integer_in_range(percent, 0, 100);
    if (!value) {
      return malformed;
    }
    capability.allowed.push_back(static_cast<std::uint32_t>(*value));
  }
  // Without a stored cap the battery charges to 100%. The value is not compared with the allowed
  // list.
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
  auto control = control_of(*section);
  if (!control) {
    return std::unexpected(control.error());
  }
  return capability_of(*control);
}

// Checks and write share one update, so the cap is judged against the same section it is written
// to. The result carries the cap the hardware took, which can differ from the one asked for.
std::expected<ChargeCapability, std::string> set_charge_limit_checked(std::uint32_t percent) {
  ChargeCapability confirmed;
  auto changed = sim::device().update(service, "set_charge_limit_checked", [&](sim::Json& section) -> sim::Result {
    auto control = control_of(section);
    if (!control) {
      return std::unexpected(control.error());
    }
    auto capability = capability_of(*control);
    if (!capability) {
      return std::unexpected(capability.error());
    }
    // Only an exact match passes: with 60, 80 and 100 allowed, 70 is refused, not rounded to a
    // neighbour.
    if (std::ranges::find(capability->allowed, percent) == capability->allowed.end()) {
      return std::unexpected("the hardware does not accept a " + std::to_string(percent) + "% charge cap");
    }
    std::uint32_t taken = percent;
    if (auto rounds = control->find("confirms"); rounds != control->end() && rounds->is_object()) {
      // The lookup key is the requested number as text. With {"80": 60}, a request for 80 takes
      // 60, while one for 100 finds no entry and stays 100.
      taken = sim::integer_member<std::uint32_t>(*rounds, std::to_string(percent)).value_or(percent);
    }
    // Written through the section because `control` is a copy. Both members on this path exist,
    // since control_of has already found them as objects.
    section["battery"]["charge_control"]["current"] = taken;
    capability->current = taken;
    confirmed = std::move(*capability);
    return {};
  });
  // `confirmed` is filled inside the update, so it counts only once the update as a whole has
  // succeeded.
  if (!changed) {
    return std::unexpected(changed.error());
  }
  return confirmed;
}

// Has no error to return: an unreadable section is logged and gives a default BatteryInfo, and a
// device without a battery gives the same without a log entry.
BatteryInfo BatteryInfo::from_system() {
  BatteryInfo info;
  auto section = sim::device().look(service, "battery_info");
  if (!section) {
    logging::warn("os_actions::battery", "battery facts unreadable", {{"error", section.error()}});
    return info;
  }
  // The first dereference opens the expected value, the second the shared pointer to a constant
  // section, so nothing can be changed from here.
  auto battery = (*section)->find("battery");
  if (battery == (*section)->end() || !battery->is_object()) {
    return info;
  }
  info.present = sim::flag_member(*battery, "present").value_or(true);
  // A missing charge reads as 0 and a stored 130 as 100.
  info.percent = std::min<std::uint32_t>(sim::integer_member<std::uint32_t>(*battery, "percent").value_or(0), 100);
  info.state = sim::text_member(*battery, "state").value_or("unknown");
  // Cycles and health stay empty when absent, so an unknown figure is not mistaken for a real
  // zero.
  info.cycles = sim::integer_member<std::uint32_t>(*battery, "cycles");
  info.health = sim::integer_member<std::uint32_t>(*battery, "health");
  return info;
}

// from_system does not set confirmed_limit, so the second part appears only when a caller has
// filled it in. A limit of 80 while charging gives "Charging · charging stops at 80%".
std::string BatteryInfo::summary() const {
  std::string text = state == "charging"       ? "Charging"
                     : state == "discharging"  ? "Discharging"
                     : state == "full"         ? "Fully charged"
                     : state == "not-charging" ? "Plugged in, not charging"
                                               : "State unknown";
  if (confirmed_limit) {
    text += " · charging stops at " + std::to_string(*confirmed_limit) + "%";
  }
  return text;
}

// An empty health would be worded as 0%, so the sentence makes sense only once health has a value.
std::string BatteryInfo::health_explanation() const {
  return "The battery now holds " + std::to_string(health.value_or(0)) +
         "% of the charge it held when new; it loses some with every charge cycle.";
}

std::expected<std::vector<PowerDevice>, std::string> power_devices() {
  auto section = sim::device().look(service, "power_devices");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(**section, "devices", service, "device list", [](const sim::Json& entry) {
    std::optional<PowerDevice> device;
    auto name = sim::text_member(entry, "name");
    auto percent = sim::integer_member<std::uint32_t>(entry, "percent");
    auto kind = sim::text_member(entry, "kind").value_or("battery");
    // A name and a charge of at most 100 are required. Unlike from_system, which caps a charge
    // above 100, this yields no device for such an entry, nor for a kind other than battery or
    // ups.
    if (!name || !percent || *percent > 100 || (kind != "battery" && kind != "ups")) {
      return device;
    }
    device = PowerDevice{*name,
                         sim::text_member(entry, "status").value_or("Unknown"),
                         sim::text_member(entry, "model"),
                         *percent,
                         kind == "ups" ? PowerDeviceKind::ups : PowerDeviceKind::battery};
    return device;
  });
}

} // namespace os_actions::battery
