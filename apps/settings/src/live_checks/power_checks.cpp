/*
 * Tests a power operation against what the device or the fixed choice lists offer, and yields
 * either an empty outcome, which lets it pass, or a refusal text. check_operation unpacks the
 * variant, and overload resolution picks the check for the type it holds; a type without one falls
 * to the accepting template. Only the charge limit is compared with live device data, the other
 * checks look in lists.
 */
#include "live_checks/check_steps.hpp"
#include "model/power/power_choices.hpp"

#include <os_actions/battery.hpp>

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace power_checks {
namespace {

using namespace power_operation;
using live_checks::reject;
using live_checks::require_choice;

constexpr std::string_view no_charge_cap = "battery charge-cap control is unavailable on this device";
constexpr std::string_view unsupported_profile = "unsupported power profile";
constexpr std::string_view unsupported_blank_timeout = "unsupported screen blank timeout";
constexpr std::string_view unsupported_lock_timeout = "unsupported automatic lock timeout";
constexpr std::string_view unsupported_suspend_timeout = "unsupported suspend timeout";
constexpr std::string_view unsupported_profile_timeout = "unsupported power profile timeout";
constexpr std::string_view unsupported_action = "unsupported power action";

// SetAutoSuspend has no check.
template <typename Variant> CheckOutcome check(const Variant&) {
  // A matching non-template overload is preferred to this template, so a type newly added to
  // PowerOperation is accepted until it gets an overload of its own.
  return {};
}

CheckOutcome check(const SetChargeLimit& operation) {
  auto capability = os_actions::battery::charge_capability();
  // A failed query is tested first because the lookup dereferences the result. With 80 and 100
  // allowed, 90 gets the same refusal as a device without the control.
  if (!capability || std::ranges::find(capability->allowed, operation.percent) == capability->allowed.end()) {
    return reject(no_charge_cap);
  }
  return {};
}

CheckOutcome check(const SetProfile& operation) {
  return require_choice(power_profile_labels, operation.profile, unsupported_profile);
}

CheckOutcome check(const SetBlankTimeout& operation) {
  return require_choice(lock_and_blank_timeouts, operation.label, unsupported_blank_timeout, &TimeoutChoice::label);
}

CheckOutcome check(const SetLockTimeout& operation) {
  return require_choice(lock_and_blank_timeouts, operation.label, unsupported_lock_timeout, &TimeoutChoice::label);
}

CheckOutcome check(const SetSuspendTimeout& operation) {
  // The label is judged before the profile, so a request wrong in both reports the timeout.
  if (auto label =
          require_choice(suspend_timeouts, operation.label, unsupported_suspend_timeout, &TimeoutChoice::label);
      !label) {
    return label;
  }
  return require_choice(suspend_timeout_profiles, operation.profile, unsupported_profile_timeout);
}

CheckOutcome check_action(std::string_view action) {
  return require_choice(power_action_labels, action, unsupported_action);
}

CheckOutcome check(const SetLidAction& operation) {
  return check_action(operation.action);
}

CheckOutcome check(const SetPowerKeyAction& operation) {
  return check_action(operation.action);
}

CheckOutcome check(const SetCriticalAction& operation) {
  return check_action(operation.action);
}

} // namespace
} // namespace power_checks

// The call is qualified, so only overloads declared above this point are found; one added below
// would lose to the template.
CheckOutcome check_operation(const PowerOperation& operation) {
  return std::visit([](const auto& variant) { return power_checks::check(variant); }, operation);
}

} // namespace settings
