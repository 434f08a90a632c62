#pragma once
// The battery side of the Power page: the facts read as the page opens, the
// "Battery" (or "Power source") card and the "Power devices" card.

#include "rows/setting_rows.hpp"

#include <kavo_power_mgmt/history.hpp>
#include <os_actions/battery.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

struct PowerHardware {
  os_actions::battery::BatteryInfo battery;
  std::vector<os_actions::battery::PowerDevice> devices;
  std::vector<kavo_power_mgmt::history::BatterySample> history;
  // None where the hardware has no charge-cap control or it cannot be read.
  std::optional<os_actions::battery::ChargeCapability> charge_capability;

  // The facts of this device; what cannot be read is left empty.
  static PowerHardware from_system();
};

// A cap in the form the page's choice and its key hold: "80%".
std::string percent_text(std::uint32_t percent);

// What the hardware's kind of charge control means for the person.
std::string_view charge_mode_caption(const os_actions::battery::ChargeCapability& capability);

// The first card: the battery with its charge cap and the cap's last outcome,
// or the power source of a device without a battery.
WidgetBox battery_card(const PowerHardware& hardware, const std::optional<std::string>& charge_message);

// The other power devices; none unless there are two or more.
std::optional<WidgetBox> power_devices_card(const std::vector<os_actions::battery::PowerDevice>& devices);

} // namespace settings::panes
