#pragma once
// The line a page shows of an outcome (saved, failed, connected …), always
// in room that is there whether or not there is anything to say, so a line
// that appears or goes moves none of the controls:
// - a row of its own that keeps one caption line's height when empty;
// - the title line of the card whose controls it speaks of, at its end;
// - beside the buttons it speaks of, in their row.
// The last two keep no empty row: nothing reads as a hole in the card.

#include "rows/setting_rows.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// A caption of the line, or the empty row of its height.
WidgetBox status_line_row(const std::optional<std::string>& line);

// A titled card around `child` whose title line ends with the line, before
// the header's own control when there is one.
WidgetBox card_with_line(std::string_view title,
                         const std::optional<std::string>& line,
                         WidgetBox child,
                         WidgetBox header_control = nullptr);

// The buttons (a button, or a row of them) with the line beside them, in
// the room their row has at its end.
WidgetBox buttons_with_line(WidgetBox buttons, const std::optional<std::string>& line);

} // namespace settings
