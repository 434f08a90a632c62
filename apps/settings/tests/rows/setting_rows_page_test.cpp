// A settings page made only of the shared builders, laid out with the real
// text measurer and rendered to a PNG. Set KAVO_ROWS_SAMPLE_PNG to a path to
// keep the picture for a look.

#include "rows/setting_rows.hpp"
#include "rows/text_roles.hpp"

#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using kavo_ui::boxed;
using settings::WidgetBox;

// Collects widgets in argument order, as the comma fold runs from left to right. Each one is
// forwarded, so temporaries are moved into the vector, whereas a braced initializer list would
// copy them.
template <class... W> std::vector<WidgetBox> list(W&&... widgets) {
  std::vector<WidgetBox> out;
  (out.push_back(std::forward<W>(widgets)), ...);
  return out;
}

// The first child of the page. The test counts on that when it takes child 1 as the Wi-Fi card.
WidgetBox page_header() {
  kavo_ui::Column header = kavo_ui::Column().with_fill_width(true).with_grow(true);
  header.push(boxed(settings::role_text("SETTINGS", settings::TextRole::PageEyebrow)));
  header.push(settings::vertical_gap(5));
  header.push(boxed(settings::role_text("Network", settings::TextRole::PageTitle)));
  header.push(settings::vertical_gap(5));
  header.push(boxed(settings::role_text("Wi-Fi, wired connections, VPN and the hotspot of this device.",
                                        settings::TextRole::PageDescription)));
  return boxed(std::move(header));
}

// The order of the rows matters to the test: row 0 is a plain value row, and rows 1 to 3 use the
// fixed builders whose controls are measured. Row 2 has a description and therefore a different
// widget structure. A row inserted here shifts those indexes.
WidgetBox wifi_card() {
  return settings::card_box_with_description(
      "Wi-Fi",
      settings::tone_badge("On", kavo_ui::tone::positive),
      settings::section_box(
          list(settings::value_row("Status", "Connected to Studio-5G"),
               settings::setting_row_fixed("Band", settings::tone_badge("Automatic", kavo_ui::tone::neutral)),
               settings::described_setting_row_fixed(
                   "Metered connection",
                   "Limit background downloads and updates while this network is in use, so a phone's hotspot "
                   "does not use up its data plan.",
                   settings::tone_badge("Unmetered", kavo_ui::tone::neutral)),
               settings::setting_row_fixed("Wi-Fi address",
                                           settings::tone_badge("Stable per network", kavo_ui::tone::neutral)))));
}

// Uses the row builders without a fixed control slot, one of them with two badges as its control,
// so this card takes no part in the column check at the end.
WidgetBox sync_card() {
  kavo_ui::Row roles;
  roles.push(settings::tone_badge("This device", kavo_ui::tone::positive));
  roles.push(settings::horizontal_gap(8));
  roles.push(settings::tone_badge("Home server", kavo_ui::tone::neutral));
  return settings::card_box(
      "Devices & Sync",
      settings::section_box(
          list(settings::described_setting_row("Home peer",
                                               "Reachable through the relay; last synced two minutes ago.",
                                               settings::tone_badge("Needs attention", kavo_ui::tone::attention)),
               settings::setting_row("kavo-laptop", boxed(std::move(roles))),
               settings::value_row("Workspaces", "3"),
               settings::setting_row("Update channel", settings::color_badge("Beta", kavo_ui::Color::hex(0xB38CFF))),
               settings::caption_text("Changes sync automatically while this device is awake."))));
}

// Puts a progress bar into a fixed row, so the picture also shows a control that is not a badge.
WidgetBox battery_card() {
  return settings::card_box(
      "Battery",
      settings::section_box(
          list(settings::setting_row_fixed("Charge", boxed(kavo_ui::ProgressBar(0.72F).with_label("Charging"))),
               settings::value_row("Health", "92 % of design capacity"),
               settings::value_row("Time to full", "1 h 10 min"))));
}

TEST(SettingRowsPage, RendersACleanSettingsPage) {
  kavo_ui::PangoTextMeasurer measurer;
  kavo_ui::Theme theme = kavo_ui::Theme::dark();
  // The header is child 0 and the Wi-Fi card child 1; the lookups at the end depend on this order.
  auto page = settings::section_box_wide(list(page_header(), wifi_card(), sync_card(), battery_card()));
  // The padding of 28 is used again below, when the height of the picture is worked out.
  kavo_ui::Container root = kavo_ui::Container::with_child(std::move(page)).with_padding(kavo_ui::Edges::all(28));

  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  kavo_ui::LayoutContext context(1.0F, measurer);
  // The three steps have to run in this order: the nodes are built, their sizes computed, and the
  // results applied to the widgets. The rectangles read further down are valid only after the last
  // step.
  kavo_ui::NodeId node = root.build_layout(tree, context, registry);
  ASSERT_TRUE(tree.compute_layout(node, kavo_ui::Size{760, 1400}, measurer).has_value());
  root.apply_layout(tree, node, 0, 0);

  kavo_ui::Scene scene;
  // Draws with the measurer that was used for the layout, so the text takes up the space that was
  // reserved for it.
  kavo_ui::TextRenderer text(scene, measurer);
  root.draw_with_presence(scene, kavo_ui::Affine::identity(), text, theme, kavo_ui::PaintContext{});
  const kavo_ui::Widget& laid = *root.children()[0];
  // The picture ends where the content does and not at the layout height of 1400: the lower edge
  // of the page plus the bottom padding. A page ending at 900 would give a height of 928.
  int height = static_cast<int>(laid.get_rect().y1 + 28);
  // 760 is also the width of the layout window, so the picture is as wide as the page was laid
  // out.
  auto image = kavo_ui::render_scene(scene, kavo_ui::RenderOptions{760, height, 1.0, theme.colors.background});
  ASSERT_TRUE(image.has_value()) << image.error();

  kavo_test::TempDir dir;
  std::filesystem::path png = dir / "rows.png";
  if (const char* keep = std::getenv("KAVO_ROWS_SAMPLE_PNG")) {
    png = keep;
  }
  ASSERT_TRUE(kavo_ui::write_png(*image, png).has_value());
  // A rough sign that the page was drawn, since a nearly blank picture compresses to very little.
  // The pixels themselves are not compared.
  EXPECT_GT(std::filesystem::file_size(png), 10000U);

  // The fixed controls of the Wi-Fi card share one column at the card's end.
  const kavo_ui::Widget& rows = *laid.children()[1]->children()[1];
  // Returns the rectangle of a row's control, which is the third child of the row. A row with a
  // description is wrapped in a Column whose first child is the actual row, so index 2 goes one
  // level deeper than 1 and 3. A change in how the builders nest their widgets has to be followed
  // here.
  auto slot = [&](std::size_t index) {
    const kavo_ui::Widget* row = rows.children()[index];
    const kavo_ui::Widget* inner = row->type_name() == "Column" ? row->children()[0] : row;
    return inner->children()[2]->get_rect();
  };
  // Row 0 is left out because value_row has no fixed slot. Checking both edges and the width shows
  // that the controls line up with each other, have the agreed size and reach the right end of the
  // card's rows, with or without a description.
  for (std::size_t index : {1U, 2U, 3U}) {
    EXPECT_EQ(slot(index).x0, slot(1).x0);
    EXPECT_EQ(slot(index).width(), settings::control_slot_width);
    EXPECT_EQ(slot(index).x1, rows.get_rect().x1);
  }
}

} // namespace
