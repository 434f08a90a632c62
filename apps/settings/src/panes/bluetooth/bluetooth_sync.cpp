// The Bluetooth pane's sync: the ends of the changes, the first seed, the
// request from the cell, and the handlers in their order.

#include "panes/bluetooth/bluetooth_keys.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace settings::panes {
namespace {

namespace keys = bluetooth_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using namespace bluetooth_operation;

constexpr std::string_view device_gone = "Bluetooth device is no longer available.";

// The device a request names; none for the adapter's operations.
const std::string* request_path(const BluetoothOperation& operation) {
  // The alternatives are told apart by whether they have a `path` member, so a new one needs no
  // case here. The pointer refers into `operation` and holds only as long as that does.
  return std::visit(
      [](const auto& variant) -> const std::string* {
        if constexpr (requires { variant.path; }) {
          return &variant.path;
        } else {
          return nullptr;
        }
      },
      operation);
}

// The key the pane's own control records for the request, and its value.
std::pair<std::string, bool> request_edit(const BluetoothOperation& operation) {
  // Power carries the state asked for, so its value may be false; the others are recorded as a
  // button press, which is true. The last branch takes whatever alternatives remain, so a new
  // operation needs its own branch above it, or it is recorded as a press of forget.
  return std::visit(
      [](const auto& variant) -> std::pair<std::string, bool> {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, SetPowered>) {
          return {std::string(keys::enabled), variant.enabled};
        } else if constexpr (std::is_same_v<T, StartScan>) {
          return {std::string(keys::scan), true};
        } else if constexpr (std::is_same_v<T, Refresh>) {
          return {std::string(keys::refresh), true};
        } else if constexpr (std::is_same_v<T, Pair>) {
          return {bluetooth_device_key(variant.path, keys::pair), true};
        } else if constexpr (std::is_same_v<T, Connect>) {
          return {bluetooth_device_key(variant.path, keys::connect), true};
        } else if constexpr (std::is_same_v<T, Disconnect>) {
          return {bluetooth_device_key(variant.path, keys::disconnect), true};
        } else {
          return {bluetooth_device_key(variant.path, keys::forget), true};
        }
      },
      operation);
}

bool lists(const std::vector<BluetoothDevice>& devices, std::string_view path) {
  return std::ranges::any_of(devices, [&](const BluetoothDevice& device) { return device.path == path; });
}

} // namespace

// The order matters. Changes that have ended are shown first, so the handlers meet the state they
// left. The seed comes before the request because it writes the controls' keys and would wipe out
// the request's edit, and the request comes before the handlers so that its edit can be acted on
// in the same frame.
void BluetoothPane::sync(StateDocument& frame_document, kavo_ui::SyncContext& context) {
  StateDocument& document = working_document(frame_document);
  show_ended_changes(document);
  if (seed_pending) {
    seed(document);
    seed_pending = false;
  }
  if (auto request = take_request_of<BluetoothOperation>()) {
    take_request(document, *request);
  }
  if (handlers_may_run()) {
    run_handlers(document);
  }
  // A change whose worker could not start has ended already.
  show_ended_changes(document);
  sync_content(document, context);
}

void BluetoothPane::seed(StateDocument& document) {
  // Every seed is written, present or not: the pane starts from the adapter.
  put_state(document, keys::enabled, powered);
  put_state(document, keys::scan, false);
  put_state(document, keys::refresh, false);
  for (const auto& device : devices) {
    seed_device(document, device);
  }
}

void BluetoothPane::seed_device(StateDocument& document, const BluetoothDevice& device) {
  for (auto action : {keys::pair,
                      keys::connect,
                      keys::cancel,
                      keys::disconnect,
                      keys::details,
                      keys::rename,
                      keys::forget,
                      keys::cancel_forget}) {
    put_state(document, bluetooth_device_key(device.path, action), false);
  }
  // Switch and `trust_shown` get the same value, so a freshly seeded switch does not count as
  // moved by the person.
  put_state(document, bluetooth_device_key(device.path, keys::trusted), device.trusted);
  trust_shown[device.path] = device.trusted;
  seed_text_field(document, ObjId::root(), bluetooth_device_key(device.path, keys::alias));
}

void BluetoothPane::take_request(StateDocument& document, const BluetoothOperation& operation) {
  // The adapter's operations have no path and skip this check. For an unlisted device the list is
  // read once more; if that does not help, the request ends here and no key is written.
  if (const auto* path = request_path(operation); path && !lists(devices, *path)) {
    // It may have appeared since the list was read.
    reload_devices();
    if (!lists(devices, *path)) {
      finish_operation(operation, std::unexpected(std::string(device_gone)));
      return;
    }
  }
  auto [key, value] = request_edit(operation);
  put_state(document, key, value);
}

bool BluetoothPane::handlers_may_run() const {
  // With no status attached there is no running operation to ask about, so nothing holds the
  // handlers back.
  if (!status_attached) {
    return true;
  }
  const auto running = running_operation_text();
  // Only the start of the text is compared, so a Bluetooth operation passes whatever its arguments
  // are, including the request this pane is carrying out.
  return !running || running->starts_with(bluetooth_operation::kind);
}

// The adapter's handlers test `change` before they take their flag, so a press made during a
// change stays in the document. With scan and refresh both pressed, discovery goes first; while
// its change is held, refresh returns with its flag still true and acts in a later sync.
void BluetoothPane::run_handlers(StateDocument& document) {
  set_power(document);
  set_discovery(document);
  refresh(document);
  device_action(document);
}

} // namespace settings::panes
