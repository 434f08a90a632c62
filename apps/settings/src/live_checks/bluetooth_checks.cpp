#include "live_checks/check_steps.hpp"

#include <os_actions/bluez.hpp>

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace bluetooth_checks {
namespace {

using namespace bluetooth_operation;
using live_checks::reject;
using os_actions::bluez::BluetoothDevice;

constexpr std::string_view device_gone = "Bluetooth device is no longer available";
constexpr std::string_view state_changed = "Bluetooth device state changed; refresh and try again";

// Powering, scanning and refreshing name no device.
template <typename Variant> CheckOutcome check(const Variant&) {
  return {};
}

// The device at `path` must be listed and `allows` its state.
CheckOutcome check_device(std::string_view path, bool (*allows)(const BluetoothDevice&)) {
  auto devices = os_actions::bluez::devices();
  if (!devices) {
    return reject(devices.error());
  }
  auto found = std::ranges::find(*devices, path, &BluetoothDevice::path);
  if (found == devices->end()) {
    return reject(device_gone);
  }
  return allows(*found) ? CheckOutcome() : reject(state_changed);
}

CheckOutcome check(const Pair& operation) {
  return check_device(operation.path, [](const BluetoothDevice& device) { return !device.paired; });
}

CheckOutcome check(const Connect& operation) {
  return check_device(operation.path, [](const BluetoothDevice& device) { return device.paired && !device.connected; });
}

CheckOutcome check(const Disconnect& operation) {
  return check_device(operation.path, [](const BluetoothDevice& device) { return device.connected; });
}

CheckOutcome check(const Forget& operation) {
  return check_device(operation.path, [](const BluetoothDevice& device) { return device.paired; });
}

} // namespace
} // namespace bluetooth_checks

CheckOutcome check_operation(const BluetoothOperation& operation) {
  return std::visit([](const auto& variant) { return bluetooth_checks::check(variant); }, operation);
}

} // namespace settings
