/*
 * Passes the pane's reads and changes straight to the os_actions printing functions and hands back
 * their results, a value or an error text. The class has no fields, so calls from several workers
 * share no state through it.
 */
#include "panes/printers/printing_backend.hpp"

namespace settings::panes {

namespace printing = os_actions::printing;

PrintingResult<std::vector<printing::PrintQueue>> SystemPrintingBackend::queues() const {
  return printing::queues();
}

PrintingResult<std::vector<printing::PrintJob>> SystemPrintingBackend::jobs() const {
  return printing::jobs();
}

PrintingResult<std::vector<printing::DiscoveredPrinter>> SystemPrintingBackend::discover_driverless() const {
  return printing::discover_driverless();
}

PrintingResult<std::vector<printing::Scanner>> SystemPrintingBackend::scanners() const {
  return printing::scanners();
}

PrintingResult<void> SystemPrintingBackend::add_driverless(const printing::DiscoveredPrinter& printer) const {
  // Only the id and the name go on; the printer's other details, such as info, are not passed.
  return printing::add_driverless(printer.id, printer.name);
}

PrintingResult<void> SystemPrintingBackend::set_default(const std::string& queue) const {
  return printing::set_default(queue);
}

PrintingResult<void> SystemPrintingBackend::set_enabled(const std::string& queue, bool enabled) const {
  return printing::set_enabled(queue, enabled);
}

PrintingResult<void> SystemPrintingBackend::remove_queue(const std::string& queue) const {
  return printing::remove_queue(queue);
}

PrintingResult<void> SystemPrintingBackend::cancel_job(const std::string& id) const {
  return printing::cancel_job(id);
}

PrintingResult<void> SystemPrintingBackend::retry_job(const std::string& id) const {
  return printing::retry_job(id);
}

// Each call makes a new object. The read workers' lambdas copy the pointer, so the backend
// outlives a pane that closes while a read runs.
std::shared_ptr<const PrintingBackend> system_printing_backend() {
  return std::make_shared<SystemPrintingBackend>();
}

} // namespace settings::panes
