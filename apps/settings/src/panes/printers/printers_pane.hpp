#pragma once
// The Printers pane: the configured print queues, their jobs, the scanners
// and, on request, the driverless printers nearby. Everything it shows is
// read off the window's thread: a status worker reads queues, jobs and
// scanners, and the pane reads them again three seconds after each answer
// while it is shown; a discovery worker searches the network when asked.
// Every control is a button that records its press under its own id, and a
// request from the runner is turned into the press of the matching button,
// so a click and an agent take one road. What a press starts for a request
// (a change, a requested poll or search) is handed to the program's records,
// which answer it whatever becomes of the page.

#include "operations/printer_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/printers/printing_backend.hpp"

#include <channel/channel.hpp>
#include <kavo_ui/instant.hpp>
#include <os_actions/printing.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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
// What a change worker sends: done, or the printing service's error text.
using PrinterChangeMessage = PrintingResult<void>;

// A change handed over: the press it carries out.
struct PrinterChange {
  std::string press;
};

// The answer a page waits for: from its own worker, or from a step the
// program holds for a request.
template <class T> using PrinterAnswer = std::variant<channel::Receiver<T>, HeldAnswer<T>>;

// The workers' bodies.
PrinterStatusSnapshot printer_status_job(const PrintingBackend& backend);
PrinterDiscoveryMessage printer_discovery_job(const PrintingBackend& backend);
// The line of a poll's failed reads, one per read, in the order read; none
// when every read answered.
std::optional<std::string> printer_status_problems(const PrinterStatusSnapshot& snapshot);

// How long after an answer the pane reads the status again.
inline constexpr std::chrono::seconds printer_poll_interval{3};

namespace printer_text {
inline constexpr std::string_view refreshed = "Printer status refreshed.";
inline constexpr std::string_view discovery_finished = "Printer discovery finished.";
inline constexpr std::string_view status_worker_lost =
    "Printer status could not be read: the worker stopped without a result.";
inline constexpr std::string_view discovery_worker_lost = "Printer discovery stopped without a result.";
inline constexpr std::string_view operation_completed = "Printer operation completed.";
inline constexpr std::string_view queue_gone = "The printer queue is no longer available.";
inline constexpr std::string_view job_gone = "The print job is no longer available.";
inline constexpr std::string_view removal_not_confirmed = "Printer removal was not confirmed.";
} // namespace printer_text

class PrintersPane final : public PaneFrame {
public:
  PrintersPane();
  explicit PrintersPane(std::shared_ptr<const PrintingBackend> backend);

  PrintersPane&& with_requests(DeviceLocalRequestCell cell) &&;
  PrintersPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "PrintersPane"; }
  // The next poll is due three seconds after the last answer.
  std::optional<kavo_ui::Instant> next_wake_deadline() const override;

  // Starts a status poll unless one runs. A poll a request asked for (by its
  // text) is held for it, answers it with what it read, and takes the place
  // of any the page waits for.
  void start_printer_status(std::optional<std::string> requested = std::nullopt);

  // What the page is built from, for tests.
  const std::vector<os_actions::printing::PrintQueue>& queue_list() const { return queues; }
  const std::vector<os_actions::printing::PrintJob>& job_list() const { return jobs; }
  const std::vector<os_actions::printing::DiscoveredPrinter>& discovered_list() const { return discovered; }
  const std::vector<os_actions::printing::Scanner>& scanner_list() const { return scanners; }
  bool is_refreshing() const { return refreshing; }
  bool is_discovering() const { return discovering; }
  // A change (default, pause, removal, job…) is being carried out.
  bool is_changing() const { return change.has_value(); }
  const std::optional<std::string>& removal_pending() const { return pending_removal; }

private:
  friend struct PrintersView;

  std::unique_ptr<kavo_ui::Widget> view() const override;
  // A removal's confirmation and its Cancel; Escape or a click elsewhere
  // closes it.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;

  void take_request(kavo_ui::StateDocument& document);
  void drain_status_result(kavo_ui::Instant now);
  void drain_discovery_result();
  void take_refresh_press(kavo_ui::StateDocument& document);
  void take_discover_press(kavo_ui::StateDocument& document);
  // The same for a search.
  void start_discovery(std::optional<std::string> requested = std::nullopt);
  template <class Message, class Job, class Fault, class Answer>
  PrinterAnswer<Message>
  start_read(std::string_view thread, const std::optional<std::string>& requested, Job job, Fault fault, Answer answer);
  void apply_snapshot(PrinterStatusSnapshot snapshot);
  // Item operations (printers_operations.cpp).
  void remember_item_request(const PrinterOperation& operation, std::string press);
  void follow_item_request();
  void check_requested_item(bool queues_read, bool jobs_read);
  void take_item_presses(kavo_ui::StateDocument& document);
  void take_queue_presses(kavo_ui::StateDocument& document, const os_actions::printing::PrintQueue& queue);
  void take_job_presses(kavo_ui::StateDocument& document, const os_actions::printing::PrintJob& job);
  // Takes a press that changes the printing system; while a change runs,
  // presses stay recorded for the sync after its answer.
  bool take_change_press(kavo_ui::StateDocument& document, std::string_view press);
  void start_change(std::string press, std::function<PrinterChangeMessage(const PrintingBackend&)> call);
  // Once the running change ended: its line and a new poll.
  void show_change_end();
  void set_pending_removal(std::optional<std::string> queue);
  void fail_item_request(std::string_view message);

  std::optional<PrinterAnswer<PrinterStatusMessage>> status_rx;
  std::optional<PrinterAnswer<PrinterDiscoveryMessage>> discovery_rx;
  // The running change, this page's or one the page before it left.
  std::optional<HeldHandle<PrinterChange, PrinterChangeMessage>> change;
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
  // The canonical texts of a requested refresh or discovery, from its take
  // until its press starts it.
  std::optional<std::string> requested_refresh;
  std::optional<std::string> requested_discovery;

  // A requested item operation, from its take until its change is handed
  // over or it fails.
  struct ItemRequest {
    std::string text;
    PrinterOperation operation;
    // The press recorded for it, and the one whose change carries it out
    // (for a removal, the confirmation of that queue).
    std::string press;
    std::string finishing_press;
    // The first poll that began after the request was taken: its answer,
    // and every later one, must still hold the item.
    std::uint64_t answering_poll = 0;
    bool awaiting_confirmation = false;
  };
  std::optional<ItemRequest> item_request;
  // Status polls started so far; the running one, if any, is the last.
  std::uint64_t polls_started = 0;
};

} // namespace settings::panes
