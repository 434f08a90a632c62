// The Bluetooth page, built whole from the pane's fields when a change it
// shows asks for it: one card with the power switch, the toolbar with the
// status line beside it, and the device rows.

#include "panes/bluetooth/bluetooth_device_row.hpp"
#include "panes/bluetooth/bluetooth_keys.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"

#include "actions/required_binding.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/bluetooth_resource.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <array>

namespace settings::panes {
namespace {

namespace keys = bluetooth_keys;
using kavo_ui::boxed;

// Not scanning, scanning.
constexpr std::array<std::string_view, 2> scan_labels = {"Find devices", "Stop discovery"};

// The two buttons, with the status line beside them.
WidgetBox toolbar(bool scanning, const std::optional<std::string>& status_line) {
  std::vector<WidgetBox> buttons;
  buttons.push_back(
      boxed(kavo_ui::Button("settings.bluetooth.scan", std::string(scan_labels[scanning]), std::string(keys::scan))
                .with_labels(scan_labels)));
  buttons.push_back(boxed(kavo_ui::Button("settings.bluetooth.refresh", "Refresh", std::string(keys::refresh))));
  return buttons_with_line(spaced_buttons(std::move(buttons)), status_line);
}

WidgetBox power_switch() {
  kavo_ui::Toggle toggle("settings.bluetooth.toggle", std::string(keys::enabled));
  toggle.with_id("bluetooth.toggle");
  toggle.on_action(required_binding(bluetooth_toggle_binding("bluetooth"),
                                    "settings::panes::bluetooth",
                                    "Bluetooth power action is part of the static resource contract"));
  return boxed(std::move(toggle));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> BluetoothPane::view() const {
  std::vector<WidgetBox> children;
  children.push_back(toolbar(scanning, status_line));
  for (const auto& device : devices) {
    children.push_back(bluetooth_device_row(device, *this));
  }
  if (devices.empty()) {
    children.push_back(caption_text(scanning
                                        ? "Looking for nearby devices…"
                                        : "No devices found. Put a device in pairing mode, then start discovery."));
  }
  std::vector<WidgetBox> cards;
  cards.push_back(card_box_with_description("Bluetooth", power_switch(), section_box(std::move(children))));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
