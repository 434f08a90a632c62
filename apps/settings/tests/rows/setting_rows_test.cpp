/*
 * Builds the settings rows, gaps, sections, cards and badges, then checks the widget trees they
 * return and, for many, the rectangles a layout gives them. Structural checks compare child type
 * names first and then cast single children to read their properties. Geometry checks put the rows
 * in a section box, lay that page out at a given size through the harness, and read rectangles
 * from the page's children. Building moves ownership into the parent, so a test that needs a child
 * later keeps a raw pointer or reaches it again through the page.
 */
#include "rows/setting_rows.hpp"

#include "row_harness.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavo_ui::Dimension;
using kavo_ui::Widget;
using rows_test::child_types;
using Types = std::vector<std::string>;

// The result refers to the widget itself and not to a copy, so it is valid only as long as the box
// that owns the widget. A failed cast reports the actual type name, or "null" when there was no
// widget to ask.
template <class T> const T& as(const Widget* widget) {
  const auto* typed = dynamic_cast<const T*>(widget);
  EXPECT_NE(typed, nullptr) << (widget == nullptr ? "null" : widget->type_name());
  return *typed;
}

settings::WidgetBox badge(std::string_view text) {
  return settings::tone_badge(text, kavo_ui::tone::neutral);
}

TEST(SettingRow, IsTheLabelASpacerAndTheControlEvenWithAnEmptyLabel) {
  auto control = badge("On");
  // Taken before the move below empties the box; comparing addresses at the end proves that the
  // row holds this very control and not a rebuilt one.
  const Widget* control_ptr = control.get();

  auto row = settings::setting_row("", std::move(control));

  EXPECT_EQ(row->type_name(), "Row");
  // Fatal on a mismatch, because the lines after it index children 0 and 2.
  ASSERT_EQ(child_types(*row), (Types{"Text", "Spacer", "Badge"}));
  const auto& label = as<kavo_ui::Text>(row->children()[0]);
  EXPECT_EQ(label.text(), "");
  EXPECT_EQ(label.style().size, 13);
  EXPECT_TRUE(label.wraps());
  EXPECT_EQ(row->children()[2], control_ptr);
}

TEST(SettingRow, FixedVariantsPutTheControlInThe220Slot) {
  struct Case {
    std::string name;
    settings::WidgetBox built;
    const Widget* control;
  };
  auto plain = badge("Automatic");
  auto described = badge("Automatic");
  // Both addresses must be read before the boxes are moved into the rows below.
  const Widget* plain_ptr = plain.get();
  const Widget* described_ptr = described.get();
  std::vector<Case> cases;
  cases.push_back({"setting_row_fixed", settings::setting_row_fixed("Band", std::move(plain)), plain_ptr});
  cases.push_back({"described_setting_row_fixed",
                   settings::described_setting_row_fixed("Metered", "Limit background data.", std::move(described)),
                   described_ptr});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The described variant wraps its row in a Column with the row as first child, while the plain
    // variant is the row itself. Unwrapping here lets one set of checks serve both.
    const Widget* row = c.built->type_name() == "Column" ? c.built->children()[0] : c.built.get();
    ASSERT_EQ(child_types(*row), (Types{"Text", "Spacer", "Container"}));
    const auto& slot = as<kavo_ui::Container>(row->children()[2]);
    // The slot width is a minimum and the width itself stays auto. Fixing the width instead would
    // still line up short controls but would stop the slot from growing with a wide one.
    EXPECT_EQ(slot.style().min_width, Dimension::points(settings::control_slot_width));
    EXPECT_TRUE(slot.style().width.is_auto()) << "a wider control widens its slot";
    EXPECT_EQ(slot.child(), c.control);
  }
}

TEST(ValueRow, ShowsTheValueOnOneLineBesideAWrappingLabel) {
  auto row = settings::value_row("Connected devices", "3");

  ASSERT_EQ(child_types(*row), (Types{"Text", "Spacer", "Text"}));
  const auto& label = as<kavo_ui::Text>(row->children()[0]);
  const auto& value = as<kavo_ui::Text>(row->children()[2]);
  EXPECT_EQ(label.text(), "Connected devices");
  EXPECT_TRUE(label.wraps());
  EXPECT_EQ(value.text(), "3");
  EXPECT_EQ(value.style().size, 13);
  // The label wraps and the value does not, so a short value stays on one line beside a label that
  // may take several.
  EXPECT_FALSE(value.wraps());
  EXPECT_FALSE(value.is_muted());
}

TEST(DescribedSettingRow, IsTheSettingRowThenItsCaptionInAFullWidthColumn) {
  auto built = settings::described_setting_row("Trust this device", "Connect without asking.", badge("On"));

  ASSERT_EQ(child_types(*built), (Types{"Row", "Text"}));
  const auto& column = as<kavo_ui::Column>(built.get());
  EXPECT_TRUE(column.fills_width());
  EXPECT_TRUE(column.grows());
  EXPECT_EQ(child_types(*built->children()[0]), (Types{"Text", "Spacer", "Badge"}));
  const auto& caption = as<kavo_ui::Text>(built->children()[1]);
  EXPECT_EQ(caption.text(), "Connect without asking.");
  EXPECT_EQ(caption.style().size, 12);
  EXPECT_TRUE(caption.wraps());
  EXPECT_TRUE(caption.is_muted());

  rows_test::Harness harness;
  // The box is moved into the page here, so from this point the column is reached through
  // page->children() and no longer through built.
  auto page = settings::section_box([&] {
    std::vector<settings::WidgetBox> rows;
    rows.push_back(std::move(built));
    return rows;
  }());
  harness.layout(*page, {600, 400});
  const Widget& laid = *page->children()[0];
  // Filling the width matters once the column is inside a page: it gets all 600, which gives the
  // row inside it room to push its control to the far edge.
  EXPECT_EQ(laid.get_rect().width(), 600);
  // The caption sits right under the row, with no gap.
  EXPECT_EQ(laid.children()[1]->get_rect().y0, laid.children()[0]->get_rect().y1);
}

TEST(SettingRow, ControlsEndAtTheRowEndAndFixedSlotsLineUp) {
  // The rows cover four situations in this order: a short control in a slot, a control wider than
  // the slot, a described row with a slot, and a control without a slot. The indexes used below
  // depend on that order.
  std::vector<settings::WidgetBox> rows;
  rows.push_back(settings::setting_row_fixed("Band", badge("2.4 GHz")));
  rows.push_back(settings::setting_row_fixed("Wi-Fi address", badge("Stable per network, rotated weekly")));
  rows.push_back(settings::described_setting_row_fixed("Metered", "Limit background data.", badge("Auto")));
  rows.push_back(settings::setting_row("Automatic IPv4", badge("On")));
  auto page = settings::section_box(std::move(rows));

  rows_test::Harness harness;
  harness.layout(*page, {600, 400});

  // Child 2 is the slot in a fixed row and the bare control in a plain one. A described row is a
  // Column, so its inner row is looked up first.
  auto slot_of = [](const Widget* row) {
    const Widget* inner = row->type_name() == "Column" ? row->children()[0] : row;
    return inner->children()[2]->get_rect();
  };
  // Rows 0 and 2 hold controls that fit, one plain and one described. Both slots must start at the
  // same x, the page width less the slot width, or the controls would not form a column.
  for (std::size_t i : {0U, 2U}) {
    SCOPED_TRACE(i);
    kavo_ui::Rect slot = slot_of(page->children()[i]);
    EXPECT_EQ(slot.x0, 600 - settings::control_slot_width);
    EXPECT_EQ(slot.x1, 600);
  }
  // A control wider than the slot keeps its whole text: its slot grows.
  const Widget* wide_slot = page->children()[1]->children()[2];
  EXPECT_EQ(wide_slot->get_rect().x1, 600);
  EXPECT_GT(wide_slot->get_rect().width(), settings::control_slot_width);
  // The control fills the grown slot exactly, so the extra width comes from the control and not
  // from spare space in the row.
  EXPECT_EQ(wide_slot->children()[0]->get_rect().width(), wide_slot->get_rect().width());
  kavo_ui::Rect free_control = slot_of(page->children()[3]);
  EXPECT_EQ(free_control.x1, 600);
  // Without a slot the control keeps its own smaller width and still ends at the right edge,
  // pushed there by the spacer.
  EXPECT_LT(free_control.width(), settings::control_slot_width);
}

// A list whose longest option is wider than the slot keeps the slot's width
// while the value it shows fits, so it lines up with its neighbours; a shown
// value that does not fit widens the slot instead of being cut.
TEST(SettingRow, AListWidensItsSlotOnlyForAValueItShows) {
  const std::vector<std::string> options = {"System default", "Wide-gamut profile for a calibrated external panel"};
  // The cells are declared before the rows and the page, so they are destroyed after the dropdowns
  // that were built from their state.
  kavo_ui::WakeCell<std::string> short_value(options[0]);
  kavo_ui::WakeCell<std::string> long_value(options[1]);
  std::vector<settings::WidgetBox> rows;
  // Both dropdowns get the same options and differ only in the value shown, so a difference in
  // slot width can come only from that value.
  rows.push_back(settings::setting_row_fixed(
      "Colour profile", kavo_ui::boxed(kavo_ui::Dropdown::from_state(options, short_value.state()))));
  rows.push_back(settings::setting_row_fixed(
      "Other display", kavo_ui::boxed(kavo_ui::Dropdown::from_state(options, long_value.state()))));
  auto page = settings::section_box(std::move(rows));

  rows_test::Harness harness;
  harness.layout(*page, {900, 400});

  const kavo_ui::Rect fits = page->children()[0]->children()[2]->get_rect();
  EXPECT_EQ(fits.width(), settings::control_slot_width);
  EXPECT_EQ(fits.x1, 900);
  const kavo_ui::Rect wide = page->children()[1]->children()[2]->get_rect();
  EXPECT_GT(wide.width(), settings::control_slot_width);
  EXPECT_EQ(wide.x1, 900);
}

// Line heights such as 15.6 have no exact binary form and pick up rounding when added, so each
// edge is compared with a small tolerance instead of for equality.
void expect_near(const kavo_ui::Rect& actual, const kavo_ui::Rect& expected) {
  EXPECT_NEAR(actual.x0, expected.x0, 1e-6);
  EXPECT_NEAR(actual.y0, expected.y0, 1e-6);
  EXPECT_NEAR(actual.x1, expected.x1, 1e-6);
  EXPECT_NEAR(actual.y1, expected.y1, 1e-6);
}

TEST(SettingRow, ANarrowRowWrapsItsLabelThenPutsTheControlWholeBelowIt) {
  // 13 px text advances 6.5 px a character, lines are 15.6 px. The label is
  // 201.5 px on one line and its widest word 84.5; the button is 90.5 × 32
  // and never shrinks; label, spacer and control stand 6 apart.
  struct Case {
    std::string name;
    double width;
    // Both rectangles are given as x0, y0, x1, y1. The row is the first child of the page, so its
    // top left corner is 0, 0.
    kavo_ui::Rect label;
    kavo_ui::Rect control;
  };
  // At 400 everything fits, as 201.5 + 6 + 6 + 90.5 is 304, and the label is centred at (32 -
  // 15.6) / 2 = 8.2. At 250 the label gets 250 - 90.5 - 12 = 147.5 and takes two lines, 31.2 high.
  // At 150 only 47.5 would be left, less than the widest word, so the button moves to 31.2 + 6 =
  // 37.2, and the label gets 150 less one gap, 144.
  const std::vector<Case> cases = {
      {"room for both on one line", 400, {0, 8.2, 201.5, 23.8}, {309.5, 0, 400, 32}},
      {"the label wraps beside the button", 250, {0, 0.4, 147.5, 31.6}, {159.5, 0, 250, 32}},
      {"the button moves below the label", 150, {0, 0, 144, 31.2}, {0, 37.2, 90.5, 69.2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<settings::WidgetBox> rows;
    rows.push_back(settings::setting_row("Automatically check for updates",
                                         kavo_ui::boxed(kavo_ui::Button("check", "Check now"))));
    auto page = settings::section_box(std::move(rows));
    rows_test::Harness harness;
    harness.layout(*page, {c.width, 300});
    const Widget& row = *page->children()[0];
    expect_near(row.children()[0]->get_rect(), c.label);
    expect_near(row.children()[2]->get_rect(), c.control);
  }
}

TEST(ValueRow, AValueLongerThanTheRowGoesBelowTheLabelAndBreaksThere) {
  // The value is 299 px on one line; in 200 it breaks after "a" (182 px).
  std::vector<settings::WidgetBox> rows;
  rows.push_back(settings::value_row("Release notes", "The image does not publish a documentation URL"));
  auto page = settings::section_box(std::move(rows));
  // The reference stays good across both layouts, since the page keeps the same row and only its
  // rectangles change.
  const Widget& row = *page->children()[0];
  rows_test::Harness harness;
  harness.layout(*page, {200, 300});
  expect_near(row.children()[0]->get_rect(), {0, 0, 84.5, 15.6});
  // The second line starts one gap under the label, at 15.6 + 6 = 21.6, and two lines of 15.6 end
  // at 52.8.
  expect_near(row.children()[2]->get_rect(), {0, 21.6, 182, 52.8});

  // Laying the same tree out again at a larger size shows that the break is worked out anew each
  // time. Label, gaps and value need 84.5 + 12 + 299 = 395.5, which fits in 500.
  harness.layout(*page, {500, 300});
  EXPECT_DOUBLE_EQ(row.children()[2]->get_rect().height(), 15.6) << "one line where it fits";
}

TEST(Gaps, HorizontalIsOneHighAndVerticalLeavesTheWidthToItsParent) {
  auto zero = settings::horizontal_gap(0);
  auto wide = settings::horizontal_gap(14);
  auto tall = settings::vertical_gap(18);
  EXPECT_TRUE(zero->children().empty());
  EXPECT_TRUE(tall->children().empty());
  // An auto width lets the parent stretch the gap; the last check of this test sees it become 300
  // wide.
  EXPECT_TRUE(as<kavo_ui::Container>(tall.get()).style().width.is_auto());

  kavo_ui::Row line;
  line.push(std::move(zero)).push(std::move(wide));
  std::vector<settings::WidgetBox> stack;
  stack.push_back(kavo_ui::boxed(std::move(line)));
  stack.push_back(std::move(tall));
  auto page = settings::section_box(std::move(stack));

  rows_test::Harness harness;
  harness.layout(*page, {300, 200});
  const Widget& row = *page->children()[0];
  // A gap of zero is still a widget with a height of 1, so it keeps its place among the children
  // while taking no width.
  EXPECT_EQ(row.children()[0]->get_rect().size(), (kavo_ui::Size{0, 1}));
  EXPECT_EQ(row.children()[1]->get_rect().size(), (kavo_ui::Size{14, 1}));
  EXPECT_EQ(page->children()[1]->get_rect().size(), (kavo_ui::Size{300, 18}));
}

TEST(FixedWidthContainer, FixesTheWidthAndLeavesEveryOtherLayoutValueUnset) {
  auto text = kavo_ui::boxed(kavo_ui::Text("Wi-Fi"));
  const Widget* text_ptr = text.get();

  auto built = settings::fixed_width_container(std::move(text), 96);

  const auto& container = as<kavo_ui::Container>(built.get());
  // Starts from a default container's style and changes the width alone. Comparing the whole style
  // then fails if the builder sets any other layout value.
  kavo_ui::LayoutStyle expected = kavo_ui::Container().style();
  expected.width = Dimension::points(96);
  EXPECT_EQ(container.style(), expected);
  EXPECT_EQ(container.child(), text_ptr);
}

TEST(SectionBox, StacksTheChildrenInOrderAtItsGap) {
  struct Case {
    std::string name;
    // A plain function pointer, so both builders must keep the same signature to share this table.
    settings::WidgetBox (*build)(std::vector<settings::WidgetBox>);
    double gap;
  };
  const std::vector<Case> cases{
      {"normal", &settings::section_box, 12},
      {"wide", &settings::section_box_wide, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<settings::WidgetBox> rows;
    rows.push_back(settings::value_row("Interface", "wlp2s0"));
    rows.push_back(settings::caption_text("Plug in an Ethernet cable."));
    rows.push_back(settings::vertical_gap(4));
    auto section = c.build(std::move(rows));

    ASSERT_EQ(child_types(*section), (Types{"Row", "Text", "Container"}));
    EXPECT_EQ(as<kavo_ui::Section>(section.get()).gap(), c.gap);
    rows_test::Harness harness;
    harness.layout(*section, {500, 300});
    auto list = section->children();
    // Measured from the bottom of one child to the top of the next, so the configured gap is
    // checked against what the layout really leaves.
    EXPECT_DOUBLE_EQ(list[1]->get_rect().y0 - list[0]->get_rect().y1, c.gap);
    EXPECT_DOUBLE_EQ(list[2]->get_rect().y0 - list[1]->get_rect().y1, c.gap);
  }
}

TEST(CardBox, TitlesACardAroundTheChildWithTheDescriptionAtTheTitleLine) {
  auto body = settings::caption_text("No devices found.");
  const Widget* body_ptr = body.get();
  auto card = settings::card_box("Bluetooth", std::move(body));
  const auto& plain = as<kavo_ui::Card>(card.get());
  EXPECT_EQ(plain.title(), "Bluetooth");
  // Without a description the card reports null, not an empty widget.
  EXPECT_EQ(plain.description(), nullptr);
  EXPECT_EQ(plain.body(), body_ptr);

  auto header = badge("On");
  const Widget* header_ptr = header.get();
  auto described = settings::card_box_with_description("Wi-Fi", std::move(header), settings::caption_text("x"));
  const auto& titled = as<kavo_ui::Card>(described.get());
  EXPECT_EQ(titled.title(), "Wi-Fi");
  EXPECT_EQ(titled.description(), header_ptr);
  // The description comes before the body among the children, although the card was given both as
  // separate parts.
  EXPECT_EQ(child_types(*described), (Types{"Badge", "Text"}));
}

TEST(Badges, CarryTheTextAndEitherAToneOrAColour) {
  auto toned = settings::tone_badge("Home server", kavo_ui::tone::neutral);
  auto coloured = settings::color_badge("Beta", kavo_ui::Color::hex(0xB38CFF));

  const auto& a = as<kavo_ui::Badge>(toned.get());
  EXPECT_EQ(a.text(), "Home server");
  // Variants are equal only when they hold the same alternative, so this fails if the tone was
  // turned into a colour, even one that looks the same.
  EXPECT_EQ(a.colour_choice(), (std::variant<std::uint8_t, kavo_ui::Color>(kavo_ui::tone::neutral)));
  const auto& b = as<kavo_ui::Badge>(coloured.get());
  EXPECT_EQ(b.text(), "Beta");
  EXPECT_EQ(b.colour_choice(), (std::variant<std::uint8_t, kavo_ui::Color>(kavo_ui::Color::hex(0xB38CFF))));
}

} // namespace
