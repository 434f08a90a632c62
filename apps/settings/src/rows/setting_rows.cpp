#include "rows/setting_rows.hpp"

#include "rows/text_roles.hpp"

#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/spacer.hpp>

namespace settings {

using kavo_ui::boxed;

namespace {

// The label, the free room, then the control. The spacer takes all free
// room; the gaps keep the label off the control when there is none, and
// space the control's own line when it wraps.
WidgetBox labelled_row(WidgetBox label, WidgetBox control) {
  kavo_ui::Row row = kavo_ui::Row().with_gap(setting_row_gap);
  row.push(std::move(label));
  row.push(boxed(kavo_ui::Spacer()));
  row.push(std::move(control));
  return boxed(std::move(row));
}

} // namespace

WidgetBox setting_row(std::string_view label, WidgetBox control) {
  return labelled_row(boxed(role_text(label, TextRole::SettingLabel)), std::move(control));
}

WidgetBox setting_row_fixed(std::string_view label, WidgetBox control) {
  return setting_row(label, control_slot(std::move(control)));
}

WidgetBox value_row(std::string_view label, std::string_view value) {
  return setting_row(label, boxed(role_text(value, TextRole::Value)));
}

WidgetBox named_value_row(std::string_view name, std::string_view value) {
  return labelled_row(boxed(role_text(name, TextRole::SettingLabel).with_ellipsis(true)),
                      boxed(role_text(value, TextRole::Value)));
}

WidgetBox described_setting_row(std::string_view label, std::string_view description, WidgetBox control) {
  return described_setting_row(label, caption_text(description), std::move(control));
}

WidgetBox described_setting_row(std::string_view label, WidgetBox description, WidgetBox control) {
  // Filling the width lets a long description wrap across the whole row
  // rather than at its own natural width.
  kavo_ui::Column column = kavo_ui::Column().with_fill_width(true).with_grow(true);
  column.push(setting_row(label, std::move(control)));
  column.push(std::move(description));
  return boxed(std::move(column));
}

WidgetBox described_setting_row_fixed(std::string_view label, std::string_view description, WidgetBox control) {
  return described_setting_row(label, description, control_slot(std::move(control)));
}

WidgetBox described_setting_row_fixed(std::string_view label, WidgetBox description, WidgetBox control) {
  return described_setting_row(label, std::move(description), control_slot(std::move(control)));
}

WidgetBox control_slot(WidgetBox control) {
  // At least the slot's width, so neighbouring controls line up; wider where
  // the control's text needs it (large text), so a chosen value is never cut.
  // Kept whole: the row moves it below its label before it would shrink.
  // A column stretches the control across the slot's whole width.
  kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::column();
  style.min_width = kavo_ui::Dimension::points(control_slot_width);
  style.max_width = kavo_ui::Dimension::percent(100.0);
  style.flex_shrink = 0.0;
  return boxed(kavo_ui::Container::with_child(std::move(control)).with_style(style));
}

WidgetBox fixed_width_container(WidgetBox child, double width) {
  return boxed(kavo_ui::Container::with_child(std::move(child)).with_width(width));
}

WidgetBox horizontal_gap(double width) {
  return boxed(kavo_ui::Container().with_width(width).with_height(horizontal_gap_height));
}

WidgetBox spaced_buttons(std::vector<WidgetBox> buttons) {
  kavo_ui::Row row;
  for (std::size_t at = 0; at < buttons.size(); ++at) {
    if (at > 0) {
      row.push(horizontal_gap(button_spacing));
    }
    row.push(std::move(buttons[at]));
  }
  return boxed(std::move(row));
}

WidgetBox vertical_gap(double height) {
  return boxed(kavo_ui::Container().with_height(height));
}

WidgetBox caption_text(std::string_view text) {
  return boxed(role_text(text, TextRole::Caption));
}

WidgetBox section_box(std::vector<WidgetBox> children) {
  return boxed(kavo_ui::Section::with_gap(std::move(children), section_gap));
}

WidgetBox section_box_wide(std::vector<WidgetBox> children) {
  return boxed(kavo_ui::Section::with_gap(std::move(children), section_gap_wide));
}

WidgetBox card_box(std::string_view title, WidgetBox child) {
  return boxed(kavo_ui::card_surface(title, std::move(child)));
}

WidgetBox section_card(std::string_view title, std::vector<WidgetBox> rows) {
  return card_box(title, section_box(std::move(rows)));
}

WidgetBox card_box_with_description(std::string_view title, WidgetBox description, WidgetBox child) {
  return boxed(kavo_ui::card_surface_with_description(title, std::move(description), std::move(child)));
}

WidgetBox press_button(const std::string& id, std::string_view label, std::span<const std::string_view> labels) {
  return kavo_ui::boxed(kavo_ui::Button(id, std::string(label), id).with_labels(labels));
}

WidgetBox confirm_button(const std::string& id,
                         std::string_view label,
                         std::span<const std::string_view> labels,
                         std::optional<std::string> key) {
  return kavo_ui::boxed(
      kavo_ui::Button(id, std::string(label), std::move(key).value_or(id)).with_labels(labels).arms_after_shown());
}

WidgetBox tone_badge(std::string_view text, std::uint8_t tone) {
  return boxed(kavo_ui::Badge::with_tone(text, tone));
}

WidgetBox color_badge(std::string_view text, kavo_ui::Color color) {
  return boxed(kavo_ui::Badge::with_color(text, color));
}

} // namespace settings
