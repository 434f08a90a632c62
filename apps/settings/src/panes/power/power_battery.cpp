/*
 * Gathers the battery, the power devices, the charge history and the charge-cap control into one
 * PowerHardware, then turns that snapshot into cards. The reading is done in from_system; the card
 * functions work from what they are handed and do not read the hardware again. Each source can be
 * missing on its own, and the cards then leave out a row or say so in words. The charge-cap
 * dropdown is the one control here, and it acts through a binding.
 */
#include "panes/power/power_battery.hpp"

#include "panes/power/power_keys.hpp"

#include "actions/required_binding.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/power_resource.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/sparkline.hpp>
#include <logging/log.hpp>

namespace settings::panes {
namespace {

namespace battery = os_actions::battery;
using kavo_ui::boxed;

// Call this only when a charge capability was found, as battery_card does; the binding's message
// relies on that. Options and binding are made from the same allowed list, so the dropdown offers
// no percentage that the binding was not given.
WidgetBox charge_cap_choice(const battery::ChargeCapability& capability) {
  std::vector<std::string> options;
  for (auto percent : capability.allowed) {
    options.push_back(percent_text(percent));
  }
  kavo_ui::Dropdown dropdown(std::move(options), std::string(power_keys::charge_limit));
  dropdown.with_id(power_keys::charge_limit);
  dropdown.on_action(required_binding(power_charge_limit_binding(capability.allowed, capability.current),
                                      power_keys::log_module,
                                      "charge-cap resource exists when the hardware control is visible"));
  dropdown.with_placeholder(percent_text(capability.current));
  return setting_row_fixed("Charge cap", boxed(std::move(dropdown)));
}

// Gives, for example, "UPS · 80% · " followed by the device's status. Every kind other than ups
// reads as "Battery". The first part is made a std::string because two string literals cannot be
// joined with +.
std::string device_row_value(const battery::PowerDevice& device) {
  return std::string(device.kind == battery::PowerDeviceKind::ups ? "UPS" : "Battery") + " · " +
         percent_text(device.percent) + " · " + device.status;
}

} // namespace

// The reads are independent, so one that fails leaves its own member at its default and the rest
// still fill in. Unreadable devices or history are logged; a missing charge capability is not, and
// the battery card reports it as unsupported.
PowerHardware PowerHardware::from_system() {
  PowerHardware hardware;
  hardware.battery = battery::BatteryInfo::from_system();
  if (auto devices = battery::power_devices()) {
    hardware.devices = std::move(*devices);
  } else {
    logging::warn(power_keys::log_module, "power devices unreadable", {{"error", devices.error()}});
  }
  if (auto history = kavo_power_mgmt::history::load_battery_history()) {
    hardware.history = std::move(*history);
  } else {
    logging::warn(power_keys::log_module, "battery history unreadable", {{"error", history.error()}});
  }
  if (auto capability = battery::charge_capability()) {
    hardware.charge_capability = std::move(*capability);
  }
  return hardware;
}

std::string percent_text(std::uint32_t percent) {
  return std::to_string(percent) + "%";
}

// The first two modes have one fixed text each. The stop-threshold mode leaves the switch, and
// adjusts_start then chooses between its two texts; that flag has no effect on the other modes.
std::string_view charge_mode_caption(const battery::ChargeCapability& capability) {
  switch (capability.mode) {
  case battery::ChargeControlMode::conservation:
    return "This laptop exposes a discrete conservation mode, so only its real hardware choices are offered.";
  case battery::ChargeControlMode::paired_thresholds:
    return "The platform uses paired start/end thresholds; Kavo preserves a safe charging window.";
  case battery::ChargeControlMode::stop_threshold:
    break;
  }
  return capability.adjusts_start
             ? "The kernel exposes start and stop thresholds; Kavo adjusts the start only when required by a lower cap."
             : "The kernel exposes a hardware stop threshold. A lower cap can reduce long-term battery wear.";
}

// Without a battery the function returns early with a mains-power card, and charge_message is not
// shown, since that card has no charge cap to speak of.
WidgetBox battery_card(const PowerHardware& hardware, const std::optional<std::string>& charge_message) {
  std::vector<WidgetBox> rows;
  const auto& info = hardware.battery;
  if (!info.present) {
    rows.push_back(value_row("Source", "AC power"));
    rows.push_back(caption_text("This device has no battery — it runs on mains power, so charge and battery-saver "
                                "settings don't apply."));
    return card_box("Power source", section_box(std::move(rows)));
  }
  // The bar is given a fraction, so 80 percent becomes 0.8; the cast keeps the division in
  // floating point.
  rows.push_back(boxed(kavo_ui::ProgressBar(static_cast<float>(info.percent) / 100.0F)));
  rows.push_back(value_row("Charge", percent_text(info.percent)));
  rows.push_back(value_row("Status", info.summary()));
  if (info.cycles) {
    rows.push_back(value_row("Charge cycles", std::to_string(*info.cycles)));
  }
  // The explanation is added only beside a health figure; without one, the row says the device
  // reports none.
  if (auto health = info.health_percent()) {
    rows.push_back(value_row("Battery health", percent_text(*health)));
    rows.push_back(caption_text(info.health_explanation()));
  } else {
    rows.push_back(value_row("Battery health", "Not reported by this device"));
  }
  // A single sample gives no line to draw, so the chart needs at least two. The samples are
  // percentages, hence the upper bound of 100: a history peaking at 60 is measured against a full
  // charge, not against its own peak.
  if (hardware.history.size() >= 2) {
    std::vector<float> charge;
    for (const auto& sample : hardware.history) {
      charge.push_back(static_cast<float>(sample.percent));
    }
    rows.push_back(boxed(kavo_ui::Sparkline(std::move(charge))
                             .with_upper_bound(100.0F)
                             .with_color(kavo_ui::Theme::dark().colors.success)
                             .with_size(320.0, 56.0)));
    rows.push_back(caption_text("Charge history · last 30 days · sampled at most every 15 minutes. Device names and "
                                "serial numbers are never stored."));
  }
  if (hardware.charge_capability) {
    rows.push_back(charge_cap_choice(*hardware.charge_capability));
    rows.push_back(caption_text(charge_mode_caption(*hardware.charge_capability)));
  } else {
    rows.push_back(value_row("Charge cap", "Not supported by this hardware"));
  }
  return card_with_line("Battery", charge_message, section_box(std::move(rows)));
}

// Returns no card for zero or one device, so the caller must check the result before adding it to
// the page.
std::optional<WidgetBox> power_devices_card(const std::vector<battery::PowerDevice>& devices) {
  if (devices.size() < 2) {
    return std::nullopt;
  }
  std::vector<WidgetBox> rows;
  for (const auto& device : devices) {
    // The model is the friendlier title but may be unset, in which case the device's name stands
    // in.
    rows.push_back(value_row(device.model.value_or(device.name), device_row_value(device)));
  }
  return card_box("Power devices", section_box(std::move(rows)));
}

} // namespace settings::panes
