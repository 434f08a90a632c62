#pragma once
// The Printers pane: the configured print queues, their jobs, the scanners
// and, on request, the driverless printers nearby. Everything it shows is
// read off the window's thread: a status worker reads queues, jobs and
// scanners, and the pane reads them again three seconds after each answer
// while it is shown; a discovery worker searches the network when asked.
// Every control is a button that records its press under its own id, and a
// request from the runner is turned into the press of the matching button,
// so a click and an agent take one road.

#include "operations/printer_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/printers/printing_backend.hpp"

#include <channel/channel.hpp>
#include <kavo_ui/instant.hpp>
#include <os_actions/printing.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The three reads of one status poll, in the order they are made.
struct PrinterStatusSnapshot {
  PrintingResult<std::vector<os_actions::printing::PrintQueue>> queues;
  PrintingResult<std::vector<os_actions::printing::PrintJob>> jobs;
  PrintingResult<std::vector<os_actions::printing::Scanner>> scanners;
};

// What a status worker sends: the snapshot, or the line that says why none
// was read.
using PrinterStatusMessage = std::expected<PrinterStatusSnapshot, std::string>;
// What a discovery worker sends: the printers found, or the error text.
using PrinterDiscoveryMessage = PrintingResult<std::vector<os_actions::printing::DiscoveredPrinter>>;

// The workers' bodies.
PrinterStatusSnapshot printer_status_job(const PrintingBackend& backend);
PrinterDiscoveryMessage printer_discovery_job(const PrintingBackend& backend);

// How long after an answer the pane reads the status again.
inline constexpr std::chrono::seconds printer_poll_interval{3};

namespace printer_text {
inline constexpr std::string_view refreshed = "Printer status refreshed.";
inline constexpr std::string_view discovery_finished = "Printer discovery finished.";
inline constexpr std::string_view status_worker_lost =
    "Printer status could not be read: the worker stopped without a result.";
inline constexpr std::string_view discovery_worker_lost = "Printer discovery stopped without a result.";
} // namespace printer_text

class PrintersPane final : public PaneFrame {
public:
  PrintersPane();
  explicit PrintersPane(std::shared_ptr<const PrintingBackend> backend);

  PrintersPane&& with_requests(DeviceLocalRequestCell cell) &&;
  PrintersPane&& with_status(OperationStatusCell cell) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "PrintersPane"; }
  // The next poll is due three seconds after the last answer.
  std::optional<kavo_ui::Instant> next_wake_deadline() const override;

  // Starts a status poll unless one runs.
  void start_printer_status();

  // What the page is built from, for tests.
  const std::vector<os_actions::printing::PrintQueue>& queue_list() const { return queues; }
  const std::vector<os_actions::printing::PrintJob>& job_list() const { return jobs; }
  const std::vector<os_actions::printing::DiscoveredPrinter>& discovered_list() const { return discovered; }
  const std::vector<os_actions::printing::Scanner>& scanner_list() const { return scanners; }
  bool is_refreshing() const { return refreshing; }
  bool is_discovering() const { return discovering; }

private:
  friend struct PrintersView;

  std::unique_ptr<kavo_ui::Widget> view() const override;

  void take_request(kavo_ui::StateDocument& document);
  void drain_status_result(kavo_ui::Instant now);
  void drain_discovery_result();
  void take_refresh_press(kavo_ui::StateDocument& document);
  void take_discover_press(kavo_ui::StateDocument& document);
  void start_discovery();
  void apply_snapshot(PrinterStatusSnapshot snapshot);
  // A requested refresh or discovery ends with the answer it waited for.
  void finish_waiting(std::optional<std::string>& waiting, std::string_view success);

  std::optional<channel::Receiver<PrinterStatusMessage>> status_rx;
  std::optional<channel::Receiver<PrinterDiscoveryMessage>> discovery_rx;
  std::vector<os_actions::printing::PrintQueue> queues;
  std::vector<os_actions::printing::PrintJob> jobs;
  std::vector<os_actions::printing::DiscoveredPrinter> discovered;
  std::vector<os_actions::printing::Scanner> scanners;
  // The queue whose removal waits for its confirmation.
  std::optional<std::string> pending_removal;
  // When the last status answer arrived; the first sync until then.
  std::optional<kavo_ui::Instant> last_status;
  std::shared_ptr<const PrintingBackend> backend;
  bool refreshing = false;
  bool discovering = false;
  // The canonical texts of a requested refresh or discovery: first taken
  // from the cell, then, once its press is taken, waiting for the answer of
  // the poll or search that press joined.
  std::optional<std::string> requested_refresh;
  std::optional<std::string> requested_discovery;
  std::optional<std::string> refresh_waiting;
  std::optional<std::string> discovery_waiting;
};

} // namespace settings::panes
