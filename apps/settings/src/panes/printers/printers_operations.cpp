// The presses that change the printing system: adding a printer found nearby,
// the default, pausing and resuming, removal after its confirmation, and
// cancelling or retrying a job. A press acts whoever made it; only the press
// a request was recorded as (for a removal, its confirmation) carries that
// request, so a person's other clicks meanwhile never answer for it. The
// printing service may be a scheduler that takes its time, so each change
// runs on a worker, one at a time, handed to the program's records as it
// starts: they answer the request, and a new page shows its end.

#include "panes/printers/printers_pane.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/printers/printer_ids.hpp"
#include "section_list/settings_section.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/state_document.hpp>

#include <algorithm>
#include <utility>
#include <variant>

namespace settings::panes {
namespace {

namespace op = printer_operation;
using kavo_ui::StateDocument;

// The queue a request names; none for a job's request.
const std::string* requested_queue(const PrinterOperation& operation) {
  if (const auto* set_default = std::get_if<op::SetDefault>(&operation)) {
    return &set_default->name;
  }
  if (const auto* set_enabled = std::get_if<op::SetEnabled>(&operation)) {
    return &set_enabled->name;
  }
  if (const auto* remove = std::get_if<op::Remove>(&operation)) {
    return &remove->name;
  }
  return nullptr;
}

const std::string* requested_job(const PrinterOperation& operation) {
  if (const auto* cancel = std::get_if<op::CancelJob>(&operation)) {
    return &cancel->id;
  }
  if (const auto* retry = std::get_if<op::RetryJob>(&operation)) {
    return &retry->id;
  }
  return nullptr;
}

HeldOutcome change_answer(PrinterChange&, const StepEnd<PrinterChangeMessage>& end) {
  if (!end) {
    return std::unexpected(std::string("The printer change stopped without a result."));
  }
  if (!*end) {
    return std::unexpected(end->error());
  }
  return std::string(printer_text::operation_completed);
}

PrinterChangeMessage change_fault(WorkerFault fault) {
  if (fault.not_started) {
    return std::unexpected("Could not start the printer change: " + fault.text);
  }
  return std::unexpected(std::move(fault.text));
}

} // namespace

void PrintersPane::remember_item_request(const PrinterOperation& operation, std::string press) {
  ItemRequest request;
  request.text = encode_printer_operation(op::kind, operation);
  request.operation = operation;
  request.finishing_press = press;
  if (const auto* remove = std::get_if<op::Remove>(&operation)) {
    request.finishing_press = printer_control_id("confirm_remove", remove->name);
  }
  request.press = std::move(press);
  request.answering_poll = polls_started + 1;
  item_request = std::move(request);
  // An item the lists do not hold yet may be on its way: look now rather
  // than at the next scheduled poll.
  const auto* queue = requested_queue(operation);
  const auto* job = requested_job(operation);
  const bool listed = queue != nullptr ? std::ranges::any_of(queues, [&](const auto& q) { return q.name == *queue; })
                                       : std::ranges::any_of(jobs, [&](const auto& j) { return j.id == *job; });
  if (!listed) {
    start_printer_status();
  }
}

// A request the runner no longer runs (given up on, or cancelled while it
// waited for its confirmation) is forgotten, and so is the confirmation the
// page offered for it.
void PrintersPane::follow_item_request() {
  if (!item_request || is_current_operation(item_request->text)) {
    return;
  }
  if (item_request->awaiting_confirmation) {
    const auto* queue = requested_queue(item_request->operation);
    if (queue != nullptr && pending_removal == *queue) {
      set_pending_removal(std::nullopt);
    }
  }
  item_request.reset();
}

// After a poll that began once the request was taken, an item still missing
// is gone: the request fails and its press is dropped, so an item that later
// appears under the same name is not changed without anyone asking.
void PrintersPane::check_requested_item(bool queues_read, bool jobs_read) {
  if (!item_request || polls_started < item_request->answering_poll) {
    return;
  }
  if (const auto* queue = requested_queue(item_request->operation)) {
    if (!queues_read || std::ranges::any_of(queues, [&](const auto& q) { return q.name == *queue; })) {
      return;
    }
    if (item_request->awaiting_confirmation && pending_removal == *queue) {
      set_pending_removal(std::nullopt);
    }
    fail_item_request(printer_text::queue_gone);
  } else if (const auto* job = requested_job(item_request->operation)) {
    if (!jobs_read || std::ranges::any_of(jobs, [&](const auto& j) { return j.id == *job; })) {
      return;
    }
    fail_item_request(printer_text::job_gone);
  }
}

void PrintersPane::fail_item_request(std::string_view message) {
  put_state(state, item_request->press, false);
  finish_operation(item_request->text, std::unexpected(std::string(message)));
  item_request.reset();
}

void PrintersPane::take_item_presses(StateDocument& document) {
  const auto nearby = discovered;
  for (const auto& printer : nearby) {
    if (std::string press = add_printer_id(printer.id); take_change_press(document, press)) {
      start_change(std::move(press),
                   [printer](const PrintingBackend& service) { return service.add_driverless(printer); });
    }
  }
  const auto queue_copy = queues;
  for (const auto& queue : queue_copy) {
    take_queue_presses(document, queue);
  }
  const auto job_copy = jobs;
  for (const auto& job : job_copy) {
    take_job_presses(document, job);
  }
}

void PrintersPane::take_queue_presses(StateDocument& document, const os_actions::printing::PrintQueue& queue) {
  const std::string& name = queue.name;
  if (std::string press = printer_control_id("default", name); take_change_press(document, press)) {
    start_change(std::move(press), [name](const PrintingBackend& service) { return service.set_default(name); });
  }
  if (std::string press = printer_control_id("enabled", name); take_change_press(document, press)) {
    // A request says which way it wants the queue; the list may be a poll old.
    bool enabled = queue.state == os_actions::printing::QueueState::paused;
    if (item_request && item_request->press == press) {
      if (const auto* requested = std::get_if<op::SetEnabled>(&item_request->operation)) {
        enabled = requested->enabled;
      }
    }
    start_change(std::move(press),
                 [name, enabled](const PrintingBackend& service) { return service.set_enabled(name, enabled); });
  }
  if (take_state_flag(document, printer_control_id("cancel_remove", name)) && pending_removal == name) {
    close_confirmation();
  }
  if (const std::string press = printer_control_id("remove", name); take_state_flag(document, press)) {
    if (item_request && item_request->awaiting_confirmation && pending_removal && *pending_removal != name) {
      fail_item_request(printer_text::removal_not_confirmed);
    }
    set_pending_removal(name);
    if (item_request && item_request->press == press && is_current_operation(item_request->text)) {
      item_request->awaiting_confirmation = true;
      await_confirmation(item_request->text);
    }
  }
  if (std::string press = printer_control_id("confirm_remove", name); take_change_press(document, press)) {
    set_pending_removal(std::nullopt);
    if (item_request && item_request->awaiting_confirmation && item_request->finishing_press != press) {
      fail_item_request(printer_text::removal_not_confirmed);
    }
    start_change(std::move(press), [name](const PrintingBackend& service) { return service.remove_queue(name); });
  }
}

void PrintersPane::take_job_presses(StateDocument& document, const os_actions::printing::PrintJob& job) {
  const std::string& id = job.id;
  if (std::string press = job_control_id("cancel", id); take_change_press(document, press)) {
    start_change(std::move(press), [id](const PrintingBackend& service) { return service.cancel_job(id); });
  }
  if (std::string press = job_control_id("retry", id); take_change_press(document, press)) {
    start_change(std::move(press), [id](const PrintingBackend& service) { return service.retry_job(id); });
  }
}

bool PrintersPane::take_change_press(StateDocument& document, std::string_view press) {
  return !change && take_state_flag(document, press);
}

void PrintersPane::start_change(std::string press, std::function<PrinterChangeMessage(const PrintingBackend&)> call) {
  OperationId record = no_operation;
  if (item_request && item_request->finishing_press == press) {
    record = answering(item_request->text);
    item_request.reset();
  }
  auto job = [backend = backend, call = std::move(call)] { return call(*backend); };
  change = operations->hold(
      record,
      HeldPlan<PrinterChange, PrinterChangeMessage>{
          std::string(SettingsSection(SettingsSection::printers).id()),
          PrinterChange{std::move(press)},
          {},
          step_on_worker<PrinterChangeMessage>(workers, "kavo-printer-op", std::move(job), change_fault),
          change_answer});
}

void PrintersPane::show_change_end() {
  if (!change || !change->ended()) {
    return;
  }
  const HeldOutcome outcome = change->outcome();
  change.reset();
  status_line = outcome ? std::nullopt : std::optional(outcome.error());
  request_rebuild();
  start_printer_status();
}

std::vector<std::string> PrintersPane::confirmation_choices() const {
  if (!pending_removal) {
    return {};
  }
  return {printer_control_id("confirm_remove", *pending_removal),
          printer_control_id("cancel_remove", *pending_removal)};
}

// A removal request that waited for this confirmation can no longer be
// confirmed: it ends, as when another queue's removal is confirmed.
void PrintersPane::close_confirmation() {
  if (item_request && item_request->awaiting_confirmation) {
    fail_item_request(printer_text::removal_not_confirmed);
  }
  set_pending_removal(std::nullopt);
}

void PrintersPane::set_pending_removal(std::optional<std::string> queue) {
  if (pending_removal != queue) {
    pending_removal = std::move(queue);
    request_rebuild();
  }
}

} // namespace settings::panes
