#pragma once
// The builders every settings page is assembled from: labelled rows with the
// control at the end, described rows, value rows, the fixed control slot,
// captions, gaps, sections, cards and badges. Each call builds fresh widgets
// and hands them over; texts are copied, controls and children taken over.
// The rows never look at the control: a toggle, a dropdown, a button, a
// badge or a row of several controls all fit.

#include <kavo_ui/color.hpp>
#include <widget/widget.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

using WidgetBox = std::unique_ptr<kavo_ui::Widget>;

// Logical pixels; the builders apply no UI scale.
inline constexpr double control_slot_width = 220.0;
// A horizontal gap is one pixel high, never zero, so it always takes part in
// its row's layout.
inline constexpr double horizontal_gap_height = 1.0;
inline constexpr double section_gap = 12.0;
inline constexpr double section_gap_wide = 20.0;
// Between a setting row's label, spacer and control.
inline constexpr double setting_row_gap = 6.0;

// A Row of the label (setting-label role), a Spacer that takes the free
// width, and the control, which therefore sits at the row's end. Where the
// row is too narrow the label wraps; where even that is not enough the
// control moves below the label.
WidgetBox setting_row(std::string_view label, WidgetBox control);
// setting_row with the control in control_slot, so the controls of
// neighbouring rows line up under each other.
WidgetBox setting_row_fixed(std::string_view label, WidgetBox control);
// setting_row whose control is the value on one line (value role).
WidgetBox value_row(std::string_view label, std::string_view value);
// value_row whose label is a name a person or an agent gave (a provider, an
// account, a device): one line, ending in an ellipsis where the row is too
// narrow for it, so that a long name costs no more than what shows of it.
WidgetBox named_value_row(std::string_view name, std::string_view value);
// A Column of setting_row's row and the description (caption role) right
// under it, no gap between them. The column fills its parent's width.
WidgetBox described_setting_row(std::string_view label, std::string_view description, WidgetBox control);
WidgetBox described_setting_row(std::string_view label, WidgetBox description, WidgetBox control);
WidgetBox described_setting_row_fixed(std::string_view label, std::string_view description, WidgetBox control);
WidgetBox described_setting_row_fixed(std::string_view label, WidgetBox description, WidgetBox control);

// The control in a column control_slot_width wide, or as wide as the control
// needs to show its text whole, up to its parent's width.
WidgetBox control_slot(WidgetBox control);
// A Container holding the child at a fixed width; every other size follows
// the content.
WidgetBox fixed_width_container(WidgetBox child, double width);
// Empty Containers: `width` wide and horizontal_gap_height high, or `height`
// high with the width left to the parent.
WidgetBox horizontal_gap(double width);
WidgetBox vertical_gap(double height);
// Buttons side by side, button_spacing apart.
inline constexpr double button_spacing = 8.0;
WidgetBox spaced_buttons(std::vector<WidgetBox> buttons);
// A wrapping, muted caption (caption role).
WidgetBox caption_text(std::string_view text);

// A Section stacking the children in order, section_gap (or
// section_gap_wide) apart.
WidgetBox section_box(std::vector<WidgetBox> children);
WidgetBox section_box_wide(std::vector<WidgetBox> children);
// A titled card around the child; with a description, that widget (a switch,
// a button) stands at the end of the card's title line.
WidgetBox card_box(std::string_view title, WidgetBox child);
WidgetBox card_box_with_description(std::string_view title, WidgetBox description, WidgetBox child);
// A titled card around one section of rows.
WidgetBox section_card(std::string_view title, std::vector<WidgetBox> rows);

// A badge in one of the theme's named tones (kavo_ui::tone), or in a colour
// of its own.
WidgetBox tone_badge(std::string_view text, std::uint8_t tone);
WidgetBox color_badge(std::string_view text, kavo_ui::Color color);

// A button that records its press in the document under its id. `labels`:
// every label its place shows in turn, whose widest it keeps the width of
// (kavo_ui::Button::with_labels).
WidgetBox press_button(const std::string& id, std::string_view label, std::span<const std::string_view> labels = {});
// The same for the second step of a destructive or trust action (remove,
// forget, revoke, accept a license): it takes no press, key or activation in
// its first second on screen, so the second press of a double click never
// confirms what nobody read. Its press is recorded under `key`, else its id.
WidgetBox confirm_button(const std::string& id,
                         std::string_view label,
                         std::span<const std::string_view> labels = {},
                         std::optional<std::string> key = std::nullopt);

} // namespace settings
