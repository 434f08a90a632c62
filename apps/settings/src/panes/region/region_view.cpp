/*
 * Builds the region page's widgets out of the pane's locale record: a card of dropdowns, a card of
 * samples and a caption. Nothing here writes state. Each dropdown is given the edit key of its
 * setting, the key that the pane's sync seeds and reads, so a choice reaches the record through
 * sync and shows in the samples once the page is built again.
 */
#include "panes/region/region_pane.hpp"

#include "actions/state_values.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/section.hpp>

#include <array>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

struct FormatRow {
  LocaleField field;
  std::string_view label;
  std::string_view dropdown_id;
};

// The order here is the order on the page. A field left out would still be synced if locale_fields
// has it, but would have no dropdown.
constexpr std::array<FormatRow, 6> format_rows{{
    {LocaleField::currency, "Currency", "region.currency"},
    {LocaleField::date_format, "Date format", "region.date"},
    {LocaleField::time_format, "Time format", "region.time"},
    {LocaleField::measurement, "Measurement", "region.measurement"},
    {LocaleField::number_style, "Number format", "region.number_style"},
    {LocaleField::first_day_of_week, "First day of week", "region.first_day"},
}};

constexpr std::string_view shared_caption =
    "Sheets uses these formats for cells; Weather uses the measurement setting for its units. Changes here apply "
    "everywhere those apps read the shared locale.";

// The options are label texts, since sync matches the chosen text against the field's labels
// through adopt_locale_label.
WidgetBox format_dropdown(const Locale& locale, const FormatRow& row) {
  const auto labels = locale_option_labels(row.field);
  return boxed(kavo_ui::Dropdown(std::vector<std::string>(labels.begin(), labels.end()),
                                 edit_control_id(locale_setting_key(row.field)))
                   .with_id(row.dropdown_id)
                   .with_placeholder(locale_label(locale, row.field)));
}

WidgetBox formats_card(const Locale& locale) {
  std::vector<WidgetBox> rows;
  for (const auto& row : format_rows) {
    rows.push_back(setting_row_fixed(row.label, format_dropdown(locale, row)));
  }
  return card_box("Formats", section_box(std::move(rows)));
}

// The amount is made from the whole record, while the other rows each sample one field; the number
// format has no row of its own.
WidgetBox preview_card(const Locale& locale) {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Amount", preview_amount(locale)));
  rows.push_back(value_row("Date", locale_sample(locale, LocaleField::date_format)));
  rows.push_back(value_row("Time", locale_sample(locale, LocaleField::time_format)));
  rows.push_back(value_row("Temperature", locale_sample(locale, LocaleField::measurement)));
  rows.push_back(value_row("Calendar week starts", locale_sample(locale, LocaleField::first_day_of_week)));
  return card_box("Preview", section_box(std::move(rows)));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> RegionPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(formats_card(locale));
  cards.push_back(preview_card(locale));
  cards.push_back(card_box("Shared with your apps", caption_text(shared_caption)));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
