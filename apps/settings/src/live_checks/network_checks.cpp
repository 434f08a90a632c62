#include "live_checks/check_steps.hpp"

#include <os_actions/network.hpp>

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace network_checks {
namespace {

using namespace network_operation;
using live_checks::reject;

constexpr std::string_view no_wired_adapter = "wired networking is unavailable on this device";

// Only the wired switch depends on the hardware.
template <typename Variant> CheckOutcome check(const Variant&) {
  return {};
}

CheckOutcome check(const SetWiredEnabled&) {
  auto wired = os_actions::network::get_wired();
  if (!wired) {
    return reject(wired.error());
  }
  return wired->interface ? CheckOutcome() : reject(no_wired_adapter);
}

} // namespace
} // namespace network_checks

CheckOutcome check_operation(const NetworkOperation& operation) {
  return std::visit([](const auto& variant) { return network_checks::check(variant); }, operation);
}

} // namespace settings
