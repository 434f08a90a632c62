#pragma once
// The line a page shows of an outcome (saved, failed, connected …), in a row
// that is there whether or not there is anything to say: it keeps one
// caption line's height when empty, so a line that appears or goes moves
// none of the controls below it.

#include "rows/setting_rows.hpp"

#include <optional>
#include <string>

namespace settings {

// A caption of the line, or the empty row of its height.
WidgetBox status_line_row(const std::optional<std::string>& line);

} // namespace settings
