#include "panes/printers/printers_pane.hpp"
#include "panes/printers/make_printers_pane.hpp"

#include "section_list/settings_section.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <utility>

namespace settings::panes {

PrintersPane::PrintersPane() : PrintersPane(system_printing_backend()) {
}

// The first poll starts with the first sync, once the frame's workers and
// cells are in place.
PrintersPane::PrintersPane(std::shared_ptr<const PrintingBackend> backend) : backend(std::move(backend)) {
}

PrintersPane&& PrintersPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

// No handler waits for a gate. One change at a time: the page before this
// one ran at most one, which this page shows to its end.
PrintersPane&& PrintersPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  auto left =
      operations->running_of<PrinterChange, PrinterChangeMessage>(SettingsSection(SettingsSection::printers).id());
  if (!left.empty()) {
    change = std::move(left.front());
  }
  return std::move(*this);
}

std::optional<kavo_ui::Instant> PrintersPane::next_wake_deadline() const {
  std::optional<kavo_ui::Instant> deadline = PaneFrame::next_wake_deadline();
  if (last_status && !status_rx) {
    auto poll = last_status->after(printer_poll_interval);
    if (!deadline || poll < *deadline) {
      deadline = poll;
    }
  }
  return deadline;
}

std::unique_ptr<kavo_ui::Widget> make_printers_pane(const PaneCells& cells) {
  return kavo_ui::boxed(PrintersPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
