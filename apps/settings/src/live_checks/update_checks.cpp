#include "live_checks/check_steps.hpp"
#include "update_system/update_backend.hpp"

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace update_checks {
namespace {

using namespace update_operation;
using live_checks::require_choice;

constexpr std::string_view unsupported_schedule = "unsupported update schedule";

// Only the schedule carries a choice; the update system answers the rest.
template <typename Variant> CheckOutcome check(const Variant&) {
  return {};
}

CheckOutcome check(const SetSchedule& operation) {
  return require_choice(schedule_labels, operation.schedule, unsupported_schedule);
}

} // namespace
} // namespace update_checks

CheckOutcome check_operation(const UpdateOperation& operation) {
  return std::visit([](const auto& variant) { return update_checks::check(variant); }, operation);
}

} // namespace settings
