#pragma once
// One print job on the Printers page: "{id} → {queue}" with its Retry and
// Cancel buttons, the document line and the progress line.

#include "rows/setting_rows.hpp"

#include <os_actions/printing.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace settings::panes {

// "Waiting", "Held" …; "State not reported" when there is none.
std::string_view job_state_label(std::optional<os_actions::printing::JobState> state);
// "1.0 MB" from 1048576 bytes on, else whole kibibytes rounded up ("1 KB").
std::string job_size_text(std::uint64_t bytes);
// "{name} · {size} · {user}".
std::string job_detail_text(const os_actions::printing::PrintJob& job);
// "{state} · {progress}" and " · {first reason}" when there is one.
std::string job_progress_text(const os_actions::printing::PrintJob& job);

WidgetBox print_job_row(const os_actions::printing::PrintJob& job);

} // namespace settings::panes
