// The status and discovery workers. Each sends one message over its own
// channel; a worker that threw or never started sends the line the page
// shows for it. A poll or search asked for by a request is held by the
// program, which answers the request with what it read.

#include "panes/printers/printers_pane.hpp"

#include "section_list/settings_section.hpp"

namespace settings::panes {
namespace {

PrinterStatusMessage status_fault(WorkerFault fault) {
  if (fault.not_started) {
    return std::unexpected("Could not start printer status worker: " + fault.text);
  }
  return std::unexpected("Printer status could not be read: " + fault.text);
}

PrinterDiscoveryMessage discovery_fault(WorkerFault fault) {
  if (fault.not_started) {
    return std::unexpected("Could not start printer discovery: " + fault.text);
  }
  return std::unexpected(std::move(fault.text));
}

HeldOutcome refresh_answer(std::monostate&, const StepEnd<PrinterStatusMessage>& end) {
  if (!end) {
    return std::unexpected(std::string(printer_text::status_worker_lost));
  }
  if (!*end) {
    return std::unexpected(end->error());
  }
  if (auto problems = printer_status_problems(**end)) {
    return std::unexpected(std::move(*problems));
  }
  return std::string(printer_text::refreshed);
}

HeldOutcome discovery_answer(std::monostate&, const StepEnd<PrinterDiscoveryMessage>& end) {
  if (!end) {
    return std::unexpected(std::string(printer_text::discovery_worker_lost));
  }
  if (!*end) {
    return std::unexpected(end->error());
  }
  return std::string(printer_text::discovery_finished);
}

std::string printers_owner() {
  return std::string(SettingsSection(SettingsSection::printers).id());
}

} // namespace

PrinterStatusSnapshot printer_status_job(const PrintingBackend& backend) {
  PrinterStatusSnapshot snapshot;
  snapshot.queues = backend.queues();
  snapshot.jobs = backend.jobs();
  snapshot.scanners = backend.scanners();
  return snapshot;
}

PrinterDiscoveryMessage printer_discovery_job(const PrintingBackend& backend) {
  return backend.discover_driverless();
}

std::optional<std::string> printer_status_problems(const PrinterStatusSnapshot& snapshot) {
  std::string problems;
  auto add = [&problems](std::string_view label, const auto& result) {
    if (result) {
      return;
    }
    if (!problems.empty()) {
      problems += " · ";
    }
    problems += std::string(label) + ": " + result.error();
  };
  add("Printers", snapshot.queues);
  add("Jobs", snapshot.jobs);
  add("Scanners", snapshot.scanners);
  return problems.empty() ? std::nullopt : std::optional(std::move(problems));
}

// The page's own read runs on a worker whose message the page takes; a
// read asked for by a request is held by the program, which answers it.
template <class Message, class Job, class Fault, class Answer>
PrinterAnswer<Message> PrintersPane::start_read(
    std::string_view thread, const std::optional<std::string>& requested, Job job, Fault fault, Answer answer) {
  if (!requested) {
    auto [sender, receiver] = channel::make_channel<Message>();
    workers.start(std::string(thread), std::move(sender), std::move(job), fault);
    return std::move(receiver);
  }
  return operations->hold_answer(
      answering(*requested),
      HeldPlan<std::monostate, Message>{printers_owner(),
                                        {},
                                        {},
                                        step_on_worker<Message>(workers, std::string(thread), std::move(job), fault),
                                        answer});
}

void PrintersPane::start_printer_status(std::optional<std::string> requested) {
  if (status_rx && !requested) {
    return;
  }
  ++polls_started;
  refreshing = true;
  request_rebuild();
  status_rx.emplace(start_read<PrinterStatusMessage>(
      "kavo-printer-status",
      requested,
      [backend = backend]() -> PrinterStatusMessage { return printer_status_job(*backend); },
      status_fault,
      refresh_answer));
}

void PrintersPane::start_discovery(std::optional<std::string> requested) {
  discovering = true;
  request_rebuild();
  discovery_rx.emplace(start_read<PrinterDiscoveryMessage>(
      "kavo-printer-discovery",
      requested,
      [backend = backend] { return printer_discovery_job(*backend); },
      discovery_fault,
      discovery_answer));
}

} // namespace settings::panes
