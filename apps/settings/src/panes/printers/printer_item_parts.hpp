#pragma once
// The pieces every item row of the Printers page is made of: a column that
// fills the card's width, a title line, small secondary lines and buttons
// that record their press under their own id.

#include "rows/setting_rows.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The item's name, in the value text's style.
WidgetBox item_title(std::string_view title);
// A secondary line: small and muted.
WidgetBox item_line(std::string_view text);
// A button whose id is also the key its press is recorded under.
WidgetBox press_button(const std::string& id, std::string_view label);
// The same for the confirmation of a destructive step: it takes a press only
// once it has been on screen for a while.
WidgetBox confirm_button(const std::string& id, std::string_view label);
// The title, a spacer, then the given widgets, in one row.
WidgetBox item_top_row(std::string_view title, std::vector<WidgetBox> trailing);
// A column of the rows, filling the card's width.
WidgetBox item_column(std::vector<WidgetBox> rows);

} // namespace settings::panes
