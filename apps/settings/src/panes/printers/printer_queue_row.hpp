#pragma once
// One configured print queue on the Printers page: its name, state badge and
// buttons, the line that says whether it takes jobs, and its supplies.

#include "rows/setting_rows.hpp"

#include <os_actions/printing.hpp>

#include <optional>
#include <string>

namespace settings::panes {

// "Ready" or "Printing" in the positive tone, "Paused" or "Offline" in the
// neutral one.
std::string_view queue_state_label(os_actions::printing::QueueState state);
std::uint8_t queue_state_tone(os_actions::printing::QueueState state);

// "Default · accepting jobs", "Configured · {message or first reason}" …
std::string queue_status_text(const os_actions::printing::PrintQueue& queue);
// "Supplies: Black toner 64%", or what is known of them.
std::string queue_supplies_text(const os_actions::printing::PrintQueue& queue);

// The row; `confirming` when its removal waits for the confirmation.
WidgetBox printer_queue_row(const os_actions::printing::PrintQueue& queue, bool confirming);

} // namespace settings::panes
