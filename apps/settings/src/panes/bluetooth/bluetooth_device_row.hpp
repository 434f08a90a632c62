#pragma once
// One known device's row on the Bluetooth page: its name, state and primary
// action, and, while open, its details (address, signal, trust, alias,
// rename, forget).

#include "panes/bluetooth/bluetooth_pane.hpp"

#include <widget/widget.hpp>

#include <memory>

namespace settings::panes {

std::unique_ptr<kavo_ui::Widget> bluetooth_device_row(const BluetoothDevice& device, const BluetoothPane& pane);

} // namespace settings::panes
