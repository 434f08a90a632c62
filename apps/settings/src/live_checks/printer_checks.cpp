#include "live_checks/check_steps.hpp"

#include <os_actions/printing.hpp>

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace printer_checks {
namespace {

using namespace printer_operation;
using live_checks::reject;
using os_actions::printing::PrintJob;
using os_actions::printing::PrintQueue;
using os_actions::printing::QueueState;

constexpr std::string_view queue_gone = "printer queue is no longer available";
constexpr std::string_view queue_state_changed = "printer queue state changed; refresh and try again";
constexpr std::string_view job_gone = "print job is no longer available";

// Refreshing and discovering name no queue.
template <typename Variant> CheckOutcome check(const Variant&) {
  return {};
}

// The queue named `name`; none when it is not listed or the listing fails.
std::optional<PrintQueue> live_queue(std::string_view name) {
  auto queues = os_actions::printing::queues();
  if (!queues) {
    return std::nullopt;
  }
  auto found = std::ranges::find(*queues, name, &PrintQueue::name);
  return found != queues->end() ? std::optional(*found) : std::nullopt;
}

CheckOutcome check_job(std::string_view id) {
  auto jobs = os_actions::printing::jobs();
  bool listed = jobs && std::ranges::find(*jobs, id, &PrintJob::id) != jobs->end();
  return listed ? CheckOutcome() : reject(job_gone);
}

CheckOutcome check(const SetDefault& operation) {
  return live_queue(operation.name) ? CheckOutcome() : reject(queue_gone);
}

CheckOutcome check(const Remove& operation) {
  return live_queue(operation.name) ? CheckOutcome() : reject(queue_gone);
}

// The pane flips the queue it shows, so the request must ask for the other state.
CheckOutcome check(const SetEnabled& operation) {
  auto queue = live_queue(operation.name);
  if (!queue) {
    return reject(queue_gone);
  }
  bool stopped = queue->state == QueueState::paused;
  return operation.enabled == stopped ? CheckOutcome() : reject(queue_state_changed);
}

CheckOutcome check(const CancelJob& operation) {
  return check_job(operation.id);
}

CheckOutcome check(const RetryJob& operation) {
  return check_job(operation.id);
}

} // namespace
} // namespace printer_checks

CheckOutcome check_operation(const PrinterOperation& operation) {
  return std::visit([](const auto& variant) { return printer_checks::check(variant); }, operation);
}

} // namespace settings
