#include "live_checks/live_checks.hpp"

namespace settings {
namespace {

// Storage, users and agent models have no checks.
template <typename Operation> CheckOutcome check_operation(const Operation&) {
  return {};
}

} // namespace

CheckOutcome check_before_hand_off(const DeviceLocalRequest::Operation& operation) {
  return std::visit([](const auto& kind) { return check_operation(kind); }, operation);
}

} // namespace settings
