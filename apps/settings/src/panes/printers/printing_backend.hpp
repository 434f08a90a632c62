#pragma once
// The Printers pane's view of the printing service. The pane's workers call
// it from their own threads, so an implementation keeps no state of its own;
// tests hand the pane one that holds a read open until they let it go.

#include <os_actions/printing.hpp>

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace settings::panes {

template <class T> using PrintingResult = std::expected<T, std::string>;

class PrintingBackend {
public:
  virtual ~PrintingBackend() = default;

  virtual PrintingResult<std::vector<os_actions::printing::PrintQueue>> queues() const = 0;
  virtual PrintingResult<std::vector<os_actions::printing::PrintJob>> jobs() const = 0;
  virtual PrintingResult<std::vector<os_actions::printing::DiscoveredPrinter>> discover_driverless() const = 0;
  virtual PrintingResult<std::vector<os_actions::printing::Scanner>> scanners() const = 0;

  virtual PrintingResult<void> add_driverless(const os_actions::printing::DiscoveredPrinter& printer) const = 0;
  virtual PrintingResult<void> set_default(const std::string& queue) const = 0;
  virtual PrintingResult<void> set_enabled(const std::string& queue, bool enabled) const = 0;
  virtual PrintingResult<void> remove_queue(const std::string& queue) const = 0;
  virtual PrintingResult<void> cancel_job(const std::string& id) const = 0;
  virtual PrintingResult<void> retry_job(const std::string& id) const = 0;
};

// The device's printing service, call for call.
class SystemPrintingBackend final : public PrintingBackend {
public:
  PrintingResult<std::vector<os_actions::printing::PrintQueue>> queues() const override;
  PrintingResult<std::vector<os_actions::printing::PrintJob>> jobs() const override;
  PrintingResult<std::vector<os_actions::printing::DiscoveredPrinter>> discover_driverless() const override;
  PrintingResult<std::vector<os_actions::printing::Scanner>> scanners() const override;
  PrintingResult<void> add_driverless(const os_actions::printing::DiscoveredPrinter& printer) const override;
  PrintingResult<void> set_default(const std::string& queue) const override;
  PrintingResult<void> set_enabled(const std::string& queue, bool enabled) const override;
  PrintingResult<void> remove_queue(const std::string& queue) const override;
  PrintingResult<void> cancel_job(const std::string& id) const override;
  PrintingResult<void> retry_job(const std::string& id) const override;
};

std::shared_ptr<const PrintingBackend> system_printing_backend();

} // namespace settings::panes
