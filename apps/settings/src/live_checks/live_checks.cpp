#include "live_checks/live_checks.hpp"

namespace settings {
namespace {

// Storage, users and agent models have no checks.
template <typename Operation> CheckOutcome check_kind(const Operation&) {
  return {};
}

CheckOutcome check_kind(const UpdateOperation& operation) {
  return check_update_operation(operation);
}
CheckOutcome check_kind(const PowerOperation& operation) {
  return check_power_operation(operation);
}
CheckOutcome check_kind(const NetworkOperation& operation) {
  return check_network_operation(operation);
}
CheckOutcome check_kind(const BluetoothOperation& operation) {
  return check_bluetooth_operation(operation);
}
CheckOutcome check_kind(const AudioOperation& operation) {
  return check_audio_operation(operation);
}
CheckOutcome check_kind(const DisplayOperation& operation) {
  return check_display_operation(operation);
}
CheckOutcome check_kind(const PrinterOperation& operation) {
  return check_printer_operation(operation);
}

} // namespace

CheckOutcome check_before_hand_off(const DeviceLocalRequest::Operation& operation) {
  return std::visit([](const auto& kind) { return check_kind(kind); }, operation);
}

} // namespace settings
