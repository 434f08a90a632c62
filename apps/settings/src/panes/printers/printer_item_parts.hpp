#pragma once
// The pieces every item row of the Printers page is made of: a column that
// fills the card's width, a title line and small secondary lines.

#include "rows/setting_rows.hpp"

#include <string_view>
#include <vector>

namespace settings::panes {

// The item's name, in the value text's style.
WidgetBox item_title(std::string_view title);
// A secondary line: small and muted.
WidgetBox item_line(std::string_view text);
// The title, a spacer, then the given widgets, in one row.
WidgetBox item_top_row(std::string_view title, std::vector<WidgetBox> trailing);
// A column of the rows, filling the card's width.
WidgetBox item_column(std::vector<WidgetBox> rows);

} // namespace settings::panes
