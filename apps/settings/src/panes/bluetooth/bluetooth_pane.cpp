// The Bluetooth pane's state: construction from the adapter, the builder
// steps, and the adapter's handlers (power, discovery, refresh), which start
// their change once none runs.

#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/bluetooth/make_bluetooth_pane.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/bluetooth/bluetooth_keys.hpp"
#include "section_list/settings_section.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <utility>

namespace settings::panes {
namespace {

namespace keys = bluetooth_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using namespace bluetooth_operation;

std::string_view power_message(bool enabled) {
  return enabled ? "Bluetooth enabled." : "Bluetooth disabled.";
}

} // namespace

BluetoothPane::BluetoothPane() : BluetoothPane(std::make_shared<const BluezBackend>()) {
}

BluetoothPane::BluetoothPane(std::shared_ptr<const BluetoothBackend> backend) : backend(std::move(backend)) {
  // Read errors give an empty list and an adapter that is off and idle.
  if (auto listed = this->backend->devices()) {
    devices = std::move(*listed);
  }
  powered = this->backend->is_powered().value_or(false);
  scanning = this->backend->is_scanning().value_or(false);
  // A layout tree that cannot make the pane's node leaves the page in place.
  pane_node_optional = true;
}

BluetoothPane&& BluetoothPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

// The page before this one left at most a change and a pairing running:
// this one shows them to their end.
BluetoothPane&& BluetoothPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  for (auto& left :
       operations->running_of<BluetoothChange, BluetoothChangeEnd>(SettingsSection(SettingsSection::bluetooth).id())) {
    if (left.change().kind != BluetoothChange::Kind::pair) {
      change = std::move(left);
      continue;
    }
    pairing_path = left.change().path;
    status_line = "Pairing " + left.change().name + "… Security prompts appear in system UI.";
    pairing = std::move(left);
  }
  return std::move(*this);
}

void BluetoothPane::finish_operation(const BluetoothOperation& operation, OperationResult outcome) const {
  PaneFrame::finish_operation(encode_bluetooth_operation(bluetooth_operation::kind, operation), std::move(outcome));
}

void BluetoothPane::set_power(StateDocument& document) {
  auto wanted = read_state_bool(document, ObjId::root(), keys::enabled);
  if (!wanted || change) {
    return;
  }
  const BluetoothOperation operation = SetPowered{*wanted};
  if (*wanted == powered) {
    finish_operation(operation, std::string(power_message(*wanted)));
    return;
  }
  if (!is_current_operation(encode_bluetooth_operation(bluetooth_operation::kind, operation))) {
    // The switch shows the adapter again; only the runner's operation acts.
    put_state(document, keys::enabled, powered);
    request_rebuild();
    return;
  }
  BluetoothChange asked{BluetoothChange::Kind::power};
  asked.value = *wanted;
  start_change(std::move(asked), operation);
}

void BluetoothPane::set_discovery(StateDocument& document) {
  if (change || !take_state_flag(document, keys::scan)) {
    return;
  }
  BluetoothChange asked{BluetoothChange::Kind::discovery};
  asked.value = scanning;
  start_change(std::move(asked), StartScan{});
}

void BluetoothPane::refresh(StateDocument& document) {
  if (change || !take_state_flag(document, keys::refresh)) {
    return;
  }
  start_change({BluetoothChange::Kind::refresh}, Refresh{});
}

std::unique_ptr<kavo_ui::Widget> make_bluetooth_pane(const PaneCells& cells) {
  return kavo_ui::boxed(BluetoothPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
