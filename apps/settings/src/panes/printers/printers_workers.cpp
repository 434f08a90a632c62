// The status and discovery workers. Each sends one message over its own
// channel; a worker that threw or never started sends the line the page
// shows for it.

#include "panes/printers/printers_pane.hpp"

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

void PrintersPane::start_printer_status() {
  if (status_rx) {
    return;
  }
  auto [sender, receiver] = channel::make_channel<PrinterStatusMessage>();
  status_rx.emplace(std::move(receiver));
  ++polls_started;
  refreshing = true;
  request_rebuild();
  auto job = [backend = backend]() -> PrinterStatusMessage { return printer_status_job(*backend); };
  workers.start("kavo-printer-status", std::move(sender), std::move(job), status_fault);
}

void PrintersPane::start_discovery() {
  auto [sender, receiver] = channel::make_channel<PrinterDiscoveryMessage>();
  discovery_rx.emplace(std::move(receiver));
  discovering = true;
  request_rebuild();
  auto job = [backend = backend] { return printer_discovery_job(*backend); };
  workers.start("kavo-printer-discovery", std::move(sender), std::move(job), discovery_fault);
}

} // namespace settings::panes
