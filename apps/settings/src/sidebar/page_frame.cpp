/*
 * Puts a section's pane into the common page: a header with eyebrow, title and description, then
 * the page line band, then the pane, all in one scrolling column. build_page_frame takes ownership
 * of the pane and the line source and wraps the column from the inside out, with the optional
 * width limit first, then the margin, then the scrollable.
 */
#include "sidebar/page_frame.hpp"

#include "rows/setting_rows.hpp"
#include "rows/text_roles.hpp"

#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>

namespace settings {
namespace {

using kavo_ui::boxed;

constexpr double frame_top_gap = 14.0;
constexpr double header_line_gap = 5.0;
// Handed to page_line_band rather than pushed as a gap, so the space between header and pane is
// that band's to manage.
constexpr double header_pane_gap = 28.0;
// The margin between the content area's edges and the page.
constexpr kavo_ui::Edges page_margin{40.0, 40.0, 12.0, 40.0};

} // namespace

std::unique_ptr<kavo_ui::Widget> page_header(std::string_view title, std::string_view description) {
  return boxed(kavo_ui::Column()
                   .with_fill_width(true)
                   .with_grow(true)
                   .push(boxed(role_text(page_eyebrow, TextRole::PageEyebrow)))
                   .push(vertical_gap(header_line_gap))
                   .push(boxed(role_text(title, TextRole::PageTitle)))
                   .push(vertical_gap(header_line_gap))
                   .push(boxed(role_text(description, TextRole::PageDescription))));
}

std::unique_ptr<kavo_ui::Widget>
build_page_frame(SettingsSection section, std::unique_ptr<kavo_ui::Widget> pane, PageLineSource line) {
  std::unique_ptr<kavo_ui::Widget> column = boxed(kavo_ui::Column()
                                                      .push(vertical_gap(frame_top_gap))
                                                      .push(page_header(section.title(), section.description()))
                                                      .push(page_line_band(std::move(line), header_pane_gap))
                                                      .push(std::move(pane)));
  // The limit is applied before the margin is added, so it bounds the content alone and not
  // content plus margin.
  if (section == SettingsSection::external_accounts) {
    column = boxed(kavo_ui::Container::with_child(std::move(column)).with_max_width(accounts_page_max_width));
  }
  // The padding sits inside the scrollable, so the margin scrolls along with the page.
  auto page = boxed(kavo_ui::Container::with_child(std::move(column)).with_padding(page_margin));
  return boxed(kavo_ui::Container::with_child(std::make_unique<kavo_ui::Scrollable>(std::move(page))));
}

} // namespace settings
