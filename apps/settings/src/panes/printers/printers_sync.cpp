// The pane's sync: the request from the cell as a press, the worker answers,
// the next poll, and the refresh and find-printers presses. A requested
// refresh or search is a read: the program holds it and answers with what
// it read, also when the page has gone.

#include "panes/printers/printers_pane.hpp"

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/printers/printer_ids.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/state_document.hpp>

#include <type_traits>
#include <utility>
#include <variant>

namespace settings::panes {
namespace {

namespace op = printer_operation;
using kavo_ui::StateDocument;

// The id of the button whose press the operation stands for.
std::string press_id(const PrinterOperation& operation) {
  // The branch is chosen at compile time by the alternative's type. The last else takes what the
  // branches above leave over and reads its id as a job's, so a new operation needs its own branch
  // before it.
  return std::visit(
      [](const auto& variant) -> std::string {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, op::Refresh>) {
          return std::string(refresh_printers_id);
        } else if constexpr (std::is_same_v<T, op::Discover>) {
          return std::string(discover_printers_id);
        } else if constexpr (std::is_same_v<T, op::SetDefault>) {
          return printer_control_id("default", variant.name);
        } else if constexpr (std::is_same_v<T, op::SetEnabled>) {
          return printer_control_id("enabled", variant.name);
        } else if constexpr (std::is_same_v<T, op::Remove>) {
          return printer_control_id("remove", variant.name);
        } else if constexpr (std::is_same_v<T, op::CancelJob>) {
          return job_control_id("cancel", variant.id);
        } else {
          return job_control_id("retry", variant.id);
        }
      },
      operation);
}

// Both kinds of answer are polled the same way, without waiting. The callers read the error empty
// as "nothing yet" and another error as an end without a message.
template <class T> std::expected<T, channel::TryRecvError> try_take(PrinterAnswer<T>& answer) {
  return std::visit([](auto& from) { return from.try_recv(); }, answer);
}

} // namespace

// The request goes first because it only records a press, which the take calls further down pick
// up in this same sync. Answers are drained before those calls, so presses meet the newest lists,
// and sync_content comes last to see the changes.
void PrintersPane::sync(StateDocument& document, kavo_ui::SyncContext& context) {
  StateDocument& working = working_document(document);
  if (!last_status) {
    // Set before an answer exists, so that the interval check below and next_wake_deadline have a
    // time to count from.
    last_status = context.now;
    start_printer_status();
  }
  take_request(working);
  follow_item_request();
  drain_status_result(context.now);
  drain_discovery_result();
  show_change_end();
  // An answer drained at 10 s sets last_status, so a sync at 12 s starts nothing and one at 13 s
  // starts the next poll, unless one is still running.
  if (!status_rx && context.now.to_steady() - last_status->to_steady() >= printer_poll_interval) {
    start_printer_status();
  }
  take_refresh_press(working);
  take_discover_press(working);
  take_item_presses(working);
  sync_content(working, context);
}

void PrintersPane::take_request(StateDocument& document) {
  auto request = take_request_of<PrinterOperation>();
  if (!request) {
    return;
  }
  std::string press = press_id(*request);
  put_state(document, press, true);
  std::string text = encode_printer_operation(op::kind, *request);
  if (std::holds_alternative<op::Refresh>(*request)) {
    requested_refresh = std::move(text);
  } else if (std::holds_alternative<op::Discover>(*request)) {
    requested_discovery = std::move(text);
  } else {
    remember_item_request(*request, std::move(press));
  }
}

void PrintersPane::drain_status_result(kavo_ui::Instant now) {
  if (!status_rx) {
    return;
  }
  auto received = try_take(*status_rx);
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  status_rx.reset();
  refreshing = false;
  // Counted from the answer, failed or not: a poll begun at 0 s and answered at 2 s is due again
  // at 5 s.
  last_status = now;
  request_rebuild();
  if (!received) {
    status_line = std::string(printer_text::status_worker_lost);
  } else if (!*received) {
    status_line = std::move(received->error());
  } else {
    // Noted before the snapshot is moved from. The lists are replaced first, so
    // check_requested_item looks at the new ones.
    const bool queues_read = (*received)->queues.has_value();
    const bool jobs_read = (*received)->jobs.has_value();
    apply_snapshot(std::move(**received));
    check_requested_item(queues_read, jobs_read);
  }
}

// A failed read keeps the list it concerns and says so.
void PrintersPane::apply_snapshot(PrinterStatusSnapshot snapshot) {
  // Built before the lists are moved out; none clears an older line. If only jobs fails, with
  // "timeout", the line is "Jobs: timeout", queues and scanners are replaced and the old jobs
  // stay.
  status_line = printer_status_problems(snapshot);
  if (snapshot.queues) {
    queues = std::move(*snapshot.queues);
  }
  if (snapshot.jobs) {
    jobs = std::move(*snapshot.jobs);
  }
  if (snapshot.scanners) {
    scanners = std::move(*snapshot.scanners);
  }
}

void PrintersPane::drain_discovery_result() {
  if (!discovery_rx) {
    return;
  }
  auto received = try_take(*discovery_rx);
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  discovery_rx.reset();
  discovering = false;
  request_rebuild();
  if (!received) {
    status_line = std::string(printer_text::discovery_worker_lost);
  } else if (!*received) {
    status_line = std::move(received->error());
  } else {
    discovered = std::move(**received);
    status_line.reset();
  }
}

// A person's press while a poll runs joins that poll.
void PrintersPane::take_refresh_press(StateDocument& document) {
  if (!take_state_flag(document, refresh_printers_id)) {
    return;
  }
  // The exchange empties the text, so one request starts one read. With a text a new poll starts
  // even while another runs; without one, start_printer_status returns early.
  start_printer_status(std::exchange(requested_refresh, std::nullopt));
}

// A person's press while a search runs joins that search.
void PrintersPane::take_discover_press(StateDocument& document) {
  if (!take_state_flag(document, discover_printers_id)) {
    return;
  }
  // start_discovery has no check of its own, so a running search is guarded here; only a requested
  // one replaces it.
  if (requested_discovery || !discovery_rx) {
    start_discovery(std::exchange(requested_discovery, std::nullopt));
  }
}

} // namespace settings::panes
