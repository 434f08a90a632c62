// A page of the passive widgets rendered headless with the real text
// measurer and renderer. Set KAVO_WIDGETS_SAMPLE_PNG to a path to keep the
// picture for a look.

#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/icon_widget.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/qr_widget.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/sparkline.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace kavo_ui;

std::unique_ptr<Widget> value_row(std::string_view label, std::unique_ptr<Widget> value) {
  // The spacer takes the width that label and value leave free, which puts the value at the row's
  // right end. The row takes over the value widget.
  Row row;
  row.push(boxed(Text(std::string(label)).with_size(13))).push(boxed(Spacer())).push(std::move(value));
  return boxed(std::move(row));
}

std::unique_ptr<Widget> section(std::vector<std::unique_ptr<Widget>> children) {
  return boxed(Section(std::move(children)));
}

std::unique_ptr<Widget> page_header() {
  Column header = Column().with_fill_width(true).with_grow(true);
  header.push(boxed(Text("SETTINGS").with_size(12).muted()));
  // The distances in this header are empty 5-pixel containers and not a column gap, so each can be
  // changed on its own.
  header.push(boxed(Container().with_height(5)));
  header.push(boxed(Text("Network").with_size(24).with_weight(FontWeight::Semibold)));
  header.push(boxed(Container().with_height(5)));
  header.push(boxed(Text("Wi-Fi, wired connections, VPN and the hotspot of this device.").with_size(13).muted()));
  return boxed(std::move(header));
}

std::unique_ptr<Widget> device_card() {
  Column names;
  names.push(boxed(Text("kavo-laptop").with_size(20).with_weight(FontWeight::Semibold)));
  names.push(boxed(Container().with_height(3)));
  names.push(boxed(Text("Kavo OS 1.4 (Aurora)").with_size(12).muted()));
  Row row;
  Theme theme = Theme::dark();
  row.push(boxed(IconWidget(9).with_size(28).with_padding(8).with_background(theme.colors.hover_surface)));
  // The row has no gap of its own; this empty container alone keeps the names 14 pixels away from
  // the icon tile.
  row.push(boxed(Container().with_width(14).with_height(1)));
  row.push(boxed(std::move(names)));
  row.push(boxed(Spacer()));
  row.push(boxed(Badge::with_tone("Online", tone::positive)));
  return boxed(Card(boxed(std::move(row))));
}

std::unique_ptr<Widget> status_card() {
  std::vector<std::unique_ptr<Widget>> rows;
  rows.push_back(value_row("Connectivity", boxed(Text("Connected to the internet").with_size(13).with_wrap(false))));
  rows.push_back(value_row("Update channel", boxed(Badge::with_color("Beta", Color::hex(0xB38CFF)))));
  rows.push_back(value_row("Firmware", boxed(Badge::with_tone("Update available", tone::attention))));
  rows.push_back(value_row("Mobile broadband", boxed(Badge::with_tone("Not present", tone::neutral))));
  // A bare text and not a value_row, so this long sentence shares its width with no spacer or
  // value.
  rows.push_back(boxed(Text("Connection checks run every few minutes while Settings is open; nothing is sent "
                            "beyond the captive-portal probe.")
                           .with_size(12)
                           .muted()));
  return boxed(card_surface_with_description(
      "Internet access", boxed(Badge::with_tone("Online", tone::positive)), section(std::move(rows))));
}

std::unique_ptr<Widget> battery_card() {
  std::vector<std::unique_ptr<Widget>> rows;
  rows.push_back(boxed(ProgressBar(0.72F).with_label("Battery charge")));
  rows.push_back(boxed(ProgressBar::indeterminate().with_label("Preparing accelerator support")));
  std::vector<float> history{82, 80, 76, 71, 69, 74, 88, 95, 100, 97, 91, 85, 79, 72};
  // The bound equals the largest sample, 100, so no point of the history lies above the scale.
  rows.push_back(boxed(Sparkline(history).with_upper_bound(100).with_size(320, 56)));
  rows.push_back(boxed(Text("Charge history · last 30 days").with_size(12).muted()));
  return boxed(card_surface("Battery", section(std::move(rows))));
}

std::unique_ptr<Widget> hotspot_card() {
  Row codes = Row().with_gap(20).with_cross_alignment(Align::Start);
  codes.push(boxed(QrWidget("WIFI:T:WPA;S:kavo-hotspot;P:correct horse battery;;").with_size(164)));
  // 2400 bytes in the same 164 pixels as the short Wi-Fi text, so the widget meets both a small
  // and a very large content on one page.
  codes.push(boxed(QrWidget(std::string(2400, 'x')).with_size(164)));
  codes.push(boxed(Spacer()));
  return boxed(card_surface("Wi-Fi hotspot", boxed(std::move(codes))));
}

// The order of the pushes matters to the test below: it finds the device card as child 1 and the
// hotspot card as child 4. Adding or moving a card before them means changing those indexes.
Column sample_page() {
  Column page = Column().with_gap(20);
  page.push(page_header());
  page.push(device_card());
  page.push(status_card());
  page.push(battery_card());
  page.push(hotspot_card());
  return page;
}

// Takes the page through the whole path by hand: build the layout nodes, compute them, hand the
// rectangles back to the widgets, record the drawing into a scene, render that to an image and
// write the PNG. Each step uses the result of the one before, and the pixel checks at the end rely
// on both the applied rectangles and the image.
TEST(SampleScreen, RendersEveryPassiveWidgetToAPng) {
  PangoTextMeasurer measurer;
  Theme theme = Theme::dark();
  // The padding leaves 760 - 2 * 28 = 704 pixels of width for the page.
  Container root = Container::with_child(boxed(sample_page())).with_padding(Edges::all(28));

  LayoutTree tree;
  WidgetRegistry registry;
  LayoutContext context(1.0F, measurer);
  NodeId node = root.build_layout(tree, context, registry);
  ASSERT_TRUE(tree.compute_layout(node, Size{760, 1200}, measurer).has_value());
  root.apply_layout(tree, node, 0, 0);

  Scene scene;
  TextRenderer text(scene, measurer);
  root.draw_with_presence(scene, Affine::identity(), text, theme, PaintContext{});
  const Widget& page = *root.children()[0];
  // The picture is cut to the content and not to the 1200 pixels offered to the layout: the page's
  // bottom edge plus the lower padding. The cast drops fractions, so a page ending at 900.6 gives
  // a height of 928.
  int height = static_cast<int>(page.get_rect().y1 + 28);
  // With a scale of 1.0 here and in the layout context, one layout unit is one pixel. The checks
  // below depend on that when they use widget rectangles as image coordinates.
  auto image = render_scene(scene, RenderOptions{760, height, 1.0, theme.colors.background});
  ASSERT_TRUE(image.has_value()) << image.error();

  kavo_test::TempDir dir;
  std::filesystem::path png = dir / "widgets.png";
  // A path from the environment replaces the one in the temporary directory, so the size check
  // below reads whichever file was written.
  if (const char* keep = std::getenv("KAVO_WIDGETS_SAMPLE_PNG")) {
    png = keep;
  }
  ASSERT_TRUE(write_png(*image, png).has_value());
  // A rough floor: a picture of one flat colour compresses to very little, so a blank page would
  // stay below it.
  EXPECT_GT(std::filesystem::file_size(png), 10000U);

  // The first card's surface shows beside its icon tile.
  Rect card = page.children()[1]->get_rect();
  // The right edge x1 is already outside the card, so the sample steps 4 pixels back in. Only the
  // red channel is compared, with a small tolerance.
  Color surface = image->color_at(static_cast<int>(card.x1) - 4, static_cast<int>(card.y0) + 30);
  EXPECT_NEAR(surface.r, theme.colors.surface_raised.r, 0.02);
  // The QR code has black modules on white.
  Rect qr = page.children()[4]->children()[0]->get_rect();
  // A QR code has a dark finder pattern in its top left corner, so white 3 pixels in means that
  // the light margin around the code was drawn.
  EXPECT_EQ(image->color_at(static_cast<int>(qr.x0) + 3, static_cast<int>(qr.y0) + 3), Color::hex(0xFFFFFF));
  bool dark_module = false;
  // Walks one pixel line at half height. A single pure black pixel is enough, and once it is found
  // the short circuit skips further reads.
  for (int x = static_cast<int>(qr.x0); x < static_cast<int>(qr.x1); ++x) {
    dark_module = dark_module || image->color_at(x, static_cast<int>(qr.y0 + qr.height() / 2)) == Color::hex(0);
  }
  EXPECT_TRUE(dark_module);
}

} // namespace
