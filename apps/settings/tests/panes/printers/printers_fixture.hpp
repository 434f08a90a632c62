#pragma once
// A Printers pane over a scripted printing service: reads answer what the
// test set, and a read can be held open until the test lets it go. The pane
// is synced by hand on a frame clock the test moves.

#include "operations/operation_text.hpp"
#include "panes/printers/printers_pane.hpp"

#include <kavo_test/recorded_status.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace settings::panes::testing {

namespace printing = os_actions::printing;

struct PrintingScript {
  std::mutex lock;
  PrintingResult<std::vector<printing::PrintQueue>> queues = std::vector<printing::PrintQueue>{};
  PrintingResult<std::vector<printing::PrintJob>> jobs = std::vector<printing::PrintJob>{};
  PrintingResult<std::vector<printing::Scanner>> scanners = std::vector<printing::Scanner>{};
  PrintingResult<std::vector<printing::DiscoveredPrinter>> discovered = std::vector<printing::DiscoveredPrinter>{};
  // When set, a status read or a search holds until it is counted down.
  std::shared_ptr<std::latch> status_gate;
  std::shared_ptr<std::latch> discovery_gate;
  std::shared_ptr<std::latch> change_gate;
  std::atomic<int> status_reads = 0;
  std::atomic<int> searches = 0;
  // The changing calls made, as "set_enabled Office true", and the error
  // each operation fails with, by its name.
  std::vector<std::string> calls;
  std::map<std::string, std::string, std::less<>> errors;
};

class ScriptedPrinting final : public PrintingBackend {
public:
  explicit ScriptedPrinting(std::shared_ptr<PrintingScript> script) : script(std::move(script)) {}

  PrintingResult<std::vector<printing::PrintQueue>> queues() const override {
    ++script->status_reads;
    if (auto gate = held(script->status_gate)) {
      gate->wait();
    }
    std::lock_guard guard(script->lock);
    return script->queues;
  }
  PrintingResult<std::vector<printing::PrintJob>> jobs() const override {
    std::lock_guard guard(script->lock);
    return script->jobs;
  }
  PrintingResult<std::vector<printing::Scanner>> scanners() const override {
    std::lock_guard guard(script->lock);
    return script->scanners;
  }
  PrintingResult<std::vector<printing::DiscoveredPrinter>> discover_driverless() const override {
    ++script->searches;
    if (auto gate = held(script->discovery_gate)) {
      gate->wait();
    }
    std::lock_guard guard(script->lock);
    return script->discovered;
  }

  PrintingResult<void> add_driverless(const printing::DiscoveredPrinter& printer) const override {
    return record("add_driverless", printer.id + " " + printer.name);
  }
  PrintingResult<void> set_default(const std::string& queue) const override { return record("set_default", queue); }
  PrintingResult<void> set_enabled(const std::string& queue, bool enabled) const override {
    return record("set_enabled", queue + (enabled ? " true" : " false"));
  }
  PrintingResult<void> remove_queue(const std::string& queue) const override { return record("remove_queue", queue); }
  PrintingResult<void> cancel_job(const std::string& id) const override { return record("cancel_job", id); }
  PrintingResult<void> retry_job(const std::string& id) const override { return record("retry_job", id); }

private:
  PrintingResult<void> record(std::string_view operation, const std::string& argument) const {
    if (auto gate = held(script->change_gate)) {
      gate->wait();
    }
    std::lock_guard guard(script->lock);
    script->calls.push_back(std::string(operation) + " " + argument);
    if (auto error = script->errors.find(operation); error != script->errors.end()) {
      return std::unexpected(error->second);
    }
    return {};
  }

  std::shared_ptr<std::latch> held(const std::shared_ptr<std::latch>& gate) const {
    std::lock_guard guard(script->lock);
    return gate;
  }

  std::shared_ptr<PrintingScript> script;
};

inline printing::PrintQueue queue_named(std::string name) {
  printing::PrintQueue queue;
  queue.name = std::move(name);
  return queue;
}

inline printing::PrintJob job_numbered(std::string id) {
  printing::PrintJob job;
  job.id = std::move(id);
  job.printer = "Office";
  return job;
}

// The pane, its cells and the frame clock.
class PrintersWorld {
public:
  PrintersWorld()
      : script(std::make_shared<PrintingScript>()), pane(PrintersPane(std::make_shared<ScriptedPrinting>(script))
                                                             .with_requests(requests)
                                                             .with_status(status.records)) {
    pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(wake)));
  }

  // One frame at the clock's time.
  void sync() {
    // The window moves the records on before its pages sync.
    status.records->advance();
    kavo_ui::SyncContext context(now);
    pane.sync(frame_document, context);
  }
  void advance(std::chrono::milliseconds by) { now = now.after(by); }
  // A worker's answer: waits for its wake, then the frame that takes it.
  void answer() {
    wake->wait();
    sync();
  }
  // Frames until the running change has answered (a poll's answer may come
  // first and is taken on the way).
  void finish_change() {
    while (pane.is_changing()) {
      answer();
    }
  }
  // The first frame and the answer of the poll it starts.
  void open() {
    sync();
    answer();
  }
  void press(std::string_view key) { ASSERT_TRUE(pane.own_document().put(kavo_ui::ObjId::root(), key, true)); }
  std::optional<bool> key(std::string_view key) const {
    auto found = pane.own_document().get(kavo_ui::ObjId::root(), key);
    if (!found || !found->has_value() || (*found)->scalar() == nullptr) {
      return std::nullopt;
    }
    return (*found)->scalar()->as_bool();
  }
  // What the runner does: the operation's running status and its request.
  void request(const PrinterOperation& operation) {
    status.publish(OperationStatus::running(text_of(operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
  }
  static std::string text_of(const PrinterOperation& operation) {
    return encode_printer_operation(printer_operation::kind, operation);
  }
  std::vector<std::string> page() const { return kavo_test::page_texts(*pane.fresh_page()); }

  std::shared_ptr<PrintingScript> script;
  std::shared_ptr<kavo_test::WorkerWake> wake = std::make_shared<kavo_test::WorkerWake>();
  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  PrintersPane pane;
  kavo_ui::StateDocument frame_document;
  kavo_ui::Instant now{1000, 0};
};

} // namespace settings::panes::testing
