/*
 * Wraps the page's text and rows in a shared look, so that different kinds of item line up.
 * Callers build the lines and buttons first and hand them over; the row and column functions move
 * those widgets into the container they return.
 */
#include "panes/printers/printer_item_parts.hpp"

#include "rows/text_roles.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

constexpr double secondary_size = 11.0;
constexpr double trailing_gap = 8.0;

} // namespace

WidgetBox item_title(std::string_view title) {
  return boxed(role_text(title, TextRole::Value));
}

WidgetBox item_line(std::string_view text) {
  return boxed(role_text(text, TextRole::Caption).with_size(secondary_size));
}

WidgetBox item_top_row(std::string_view title, std::vector<WidgetBox> trailing) {
  kavo_ui::Row row = kavo_ui::Row().with_gap(trailing_gap).with_cross_alignment(kavo_ui::Align::Center);
  row.push(item_title(title));
  // The spacer sits between title and trailing widgets to take up the free width, which pushes the
  // buttons to the far end.
  row.push(boxed(kavo_ui::Spacer()));
  for (auto& widget : trailing) {
    row.push(std::move(widget));
  }
  return boxed(std::move(row));
}

WidgetBox item_column(std::vector<WidgetBox> rows) {
  kavo_ui::Column column = kavo_ui::Column().with_fill_width(true).with_grow(true);
  for (auto& row : rows) {
    column.push(std::move(row));
  }
  return boxed(std::move(column));
}

} // namespace settings::panes
