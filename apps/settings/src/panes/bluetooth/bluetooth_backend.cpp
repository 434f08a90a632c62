/*
 * Forwards each backend call to the os_actions BlueZ function of the same name and returns its
 * result as it came. No state is kept between calls, so one object can serve both the page and its
 * workers, and error texts reach the caller unaltered.
 */
#include "panes/bluetooth/bluetooth_backend.hpp"

namespace settings::panes {

namespace bluez = os_actions::bluez;

std::expected<std::vector<BluetoothDevice>, std::string> BluezBackend::devices() const {
  return bluez::devices();
}
std::expected<bool, std::string> BluezBackend::is_powered() const {
  return bluez::is_powered();
}
std::expected<bool, std::string> BluezBackend::is_scanning() const {
  return bluez::is_scanning();
}
BluetoothBackend::Result BluezBackend::set_powered(bool enabled) const {
  return bluez::set_powered(enabled);
}
BluetoothBackend::Result BluezBackend::start_scan() const {
  return bluez::start_scan();
}
BluetoothBackend::Result BluezBackend::stop_scan() const {
  return bluez::stop_scan();
}
// Failure comes at two levels: an error of the call itself, or a PairOutcome that holds Failed.
// Both are passed on as they are; run_bluetooth_change folds the first into the second.
std::expected<PairOutcome, std::string> BluezBackend::pair(std::string_view path) const {
  return bluez::pair(path);
}
BluetoothBackend::Result BluezBackend::cancel_pairing(std::string_view path) const {
  return bluez::cancel_pairing(path);
}
BluetoothBackend::Result BluezBackend::connect(std::string_view path) const {
  return bluez::connect(path);
}
BluetoothBackend::Result BluezBackend::disconnect(std::string_view path) const {
  return bluez::disconnect(path);
}
BluetoothBackend::Result BluezBackend::set_trusted(std::string_view path, bool trusted) const {
  return bluez::set_trusted(path, trusted);
}
BluetoothBackend::Result BluezBackend::set_alias(std::string_view path, std::string_view alias) const {
  return bluez::set_alias(path, alias);
}
BluetoothBackend::Result BluezBackend::forget(std::string_view path) const {
  return bluez::forget(path);
}

} // namespace settings::panes
