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

std::shared_ptr<const PrintingBackend> system_printing_backend() {
  return std::make_shared<SystemPrintingBackend>();
}

} // namespace settings::panes
