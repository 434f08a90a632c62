// The Printers page, built whole from the pane's fields when a change it
// shows asks for it: a problem card when there is one, then the configured
// printers, the driverless printers nearby, the jobs and the scanners.

#include "panes/printers/printers_pane.hpp"

#include "panes/printers/print_job_row.hpp"
#include "panes/printers/printer_ids.hpp"
#include "panes/printers/printer_item_parts.hpp"
#include "panes/printers/printer_queue_row.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <array>

namespace settings::panes {

namespace printers_text {
inline constexpr std::string_view attention_title = "Printer needs attention";
inline constexpr std::string_view no_printers =
    "No configured printers. Use Find printers to discover secure driverless IPP devices on this network.";
inline constexpr std::string_view searching = "Looking for AirPrint/Mopria-compatible IPP printers…";
inline constexpr std::string_view driverless_only =
    "Only driverless IPP printers are offered automatically; legacy drivers are never downloaded silently.";
inline constexpr std::string_view no_jobs = "No active print jobs.";
inline constexpr std::string_view no_scanners =
    "No SANE-compatible scanners found. Network eSCL/WSD scanners appear here through sane-airscan.";
} // namespace printers_text

// Idle, running: the card's button keeps one width whatever it says.
constexpr std::array<std::string_view, 2> refresh_labels = {"Refresh", "Refreshing…"};
constexpr std::array<std::string_view, 2> discover_labels = {"Find printers", "Searching…"};

// Lives only for the one page() call in view(), so the reference to the pane holds; as a friend it
// reads the pane's private fields and changes none.
struct PrintersView {
  const PrintersPane& pane;

  // One row per item, or the caption of an empty list.
  template <class Item, class Row>
  static WidgetBox list_body(const std::vector<Item>& items, std::string_view empty, Row row) {
    std::vector<WidgetBox> rows;
    for (const auto& item : items) {
      rows.push_back(row(item));
    }
    // An empty list still gives its card one row: with no jobs the card holds just the no_jobs
    // caption.
    if (rows.empty()) {
      rows.push_back(caption_text(empty));
    }
    return section_box(std::move(rows));
  }

  WidgetBox printers_card() const {
    auto body = list_body(pane.queues, printers_text::no_printers, [this](const auto& queue) {
      // With no removal pending the comparison is false for each queue; with "office" pending,
      // only a row of that name is built with the flag set.
      return printer_queue_row(queue, pane.pending_removal == queue.name);
    });
    return card_box_with_description(
        "Printers",
        press_button(std::string(refresh_printers_id), refresh_labels[pane.refreshing], refresh_labels),
        std::move(body));
  }

  WidgetBox nearby_card() const {
    auto body = list_body(pane.discovered,
                          pane.discovering ? printers_text::searching : printers_text::driverless_only,
                          [](const os_actions::printing::DiscoveredPrinter& printer) {
                            std::vector<WidgetBox> rows;
                            std::vector<WidgetBox> trailing;
                            // The press is recorded under an id made from printer.id, not from the
                            // name that the row shows.
                            trailing.push_back(press_button(add_printer_id(printer.id), "Add"));
                            rows.push_back(item_top_row(printer.name, std::move(trailing)));
                            rows.push_back(item_line(printer.info.value_or("Driverless IPP")));
                            return item_column(std::move(rows));
                          });
    return card_box_with_description(
        "Nearby",
        press_button(std::string(discover_printers_id), discover_labels[pane.discovering], discover_labels),
        std::move(body));
  }

  WidgetBox jobs_card() const {
    // A failed jobs read keeps the earlier list, so these rows can be older than the problem card
    // above them. Before a first good read the caption stands here too.
    return card_box("Current activity",
                    list_body(pane.jobs, printers_text::no_jobs, [](const auto& job) { return print_job_row(job); }));
  }

  WidgetBox scanners_card() const {
    return card_box(
        "Scanners",
        list_body(pane.scanners, printers_text::no_scanners, [](const os_actions::printing::Scanner& scanner) {
          std::vector<WidgetBox> rows;
          // Scanner rows carry a title and a device line but no button, so they record no press.
          rows.push_back(item_title(scanner.name));
          rows.push_back(item_line(scanner.device));
          return item_column(std::move(rows));
        }));
  }

  WidgetBox page() const {
    std::vector<WidgetBox> cards;
    // The problem card comes first, and only when status_line is set. The other four are added
    // whatever their lists hold, so the page has its full layout before the first answer.
    if (pane.status_line) {
      cards.push_back(card_box(printers_text::attention_title, caption_text(*pane.status_line)));
    }
    cards.push_back(printers_card());
    cards.push_back(nearby_card());
    cards.push_back(jobs_card());
    cards.push_back(scanners_card());
    return section_box_wide(std::move(cards));
  }
};

std::unique_ptr<kavo_ui::Widget> PrintersPane::view() const {
  return PrintersView{*this}.page();
}

} // namespace settings::panes
