#pragma once
// The ids of the Printers page's buttons. Each button records its press under
// its own id, so an id names one item: two queue names that read alike once
// lower-cased and stripped of punctuation still get different ids.

#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view refresh_printers_id = "settings.printers.refresh";
inline constexpr std::string_view discover_printers_id = "settings.printers.discover";

// The text as an id segment: ASCII letters lower-cased, digits kept, every
// other character (one for each UTF-8 sequence) "_".
std::string control_id_segment(std::string_view text);

// The segment of an item's name or id; when that is not the text itself,
// "-" and the 16 hex digits of the text's 64-bit FNV-1a hash follow, so
// distinct texts never share an id.
std::string item_id_segment(std::string_view text);

// "settings.printers.{action}.{segment}" for a queue.
std::string printer_control_id(std::string_view action, std::string_view queue_name);
// "settings.printers.job.{action}.{segment}" for a job.
std::string job_control_id(std::string_view action, std::string_view job_id);
// "settings.printers.add.{segment}" for a discovered printer's id.
std::string add_printer_id(std::string_view printer_id);

} // namespace settings::panes
