/*
 * Checks the frame built around a settings page: its header texts, the band that can hold one
 * status line, and the width limit for external accounts. Each test hands the frame a bare column
 * as its pane and keeps a raw pointer to it, then lays the frame out and reads rectangles from
 * that pointer. Positions mean something only after a layout, so a test that changes the line lays
 * the frame out again before measuring.
 */
#include "sidebar/page_frame.hpp"

#include "sidebar_harness.hpp"

#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace settings {
namespace {

using sidebar_test::all_of;

// A pane that stands for any pane: a column whose rectangle the test reads.
std::unique_ptr<kavo_ui::Widget> probe_pane(const kavo_ui::Widget*& out) {
  // The frame takes ownership of the pane, so the pointer handed out through out stays usable only
  // while that frame lives.
  auto pane = std::make_unique<kavo_ui::Column>();
  out = pane.get();
  return pane;
}

TEST(PageFrame, ShowsTheEyebrowTitleAndDescriptionAboveThePane) {
  const kavo_ui::Widget* pane = nullptr;
  auto frame = build_page_frame(SettingsSection::network, probe_pane(pane));
  std::vector<std::string> texts;
  std::vector<double> sizes;
  // The texts come in pre-order, which is why the later checks can use index 1 for the title and 2
  // for the description.
  for (const auto* text : all_of<kavo_ui::Text>(*frame)) {
    texts.push_back(text->text());
    sizes.push_back(text->style().size);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"SETTINGS", "Network", "Wi-Fi, wired connections, and VPN"}));
  EXPECT_EQ(sizes, (std::vector<double>{12.0, 24.0, 13.0}));
  EXPECT_EQ(frame->children().at(0)->type_name(), "Scrollable");

  sidebar_test::Harness harness;
  // A scale of 2 would double any gap that followed it, so the 28 and 5 below show that these
  // don't.
  harness.layout(*frame, kavo_ui::Size{1000.0, 800.0}, 2.0F);
  const auto* title = all_of<kavo_ui::Text>(*frame)[1];
  const auto* description = all_of<kavo_ui::Text>(*frame)[2];
  // The header's gaps and the 28 above the pane stay unscaled.
  EXPECT_NEAR(pane->get_rect().y0 - description->get_rect().y1, 28.0, 1e-9);
  EXPECT_NEAR(description->get_rect().y0 - title->get_rect().y1, 5.0, 1e-9);
}

// The band under the header holds the page's line: the pane starts at the
// same height with and without one, and the line stands between the
// description and the pane.
TEST(PageFrame, ThePagesLineTakesTheBandAndMovesNothing) {
  // Declared before the frame because the callback captures it by reference. The frame asks the
  // callback for the current line, so the test changes the page by assigning here.
  std::optional<std::string> line;
  const kavo_ui::Widget* pane = nullptr;
  auto frame = build_page_frame(SettingsSection::power, probe_pane(pane), [&] { return line; });
  sidebar_test::Harness harness;
  harness.layout(*frame, kavo_ui::Size{1000.0, 800.0});
  const double pane_top = pane->get_rect().y0;
  // An unset line adds no Text widget at all, not an empty one, leaving just the three header
  // texts.
  ASSERT_EQ(all_of<kavo_ui::Text>(*frame).size(), 3U);

  line = "The setting could not be saved: the disk is full";
  // The check runs before the next layout, which takes in the new line. Without the dirty mark, a
  // frame loop that skips clean trees would never show it.
  EXPECT_TRUE(frame->is_layout_dirty()) << "a new line asks for a layout";
  harness.layout(*frame, kavo_ui::Size{1000.0, 800.0});
  const auto texts = all_of<kavo_ui::Text>(*frame);
  ASSERT_EQ(texts.size(), 4U);
  EXPECT_EQ(texts[3]->text(), *line);
  EXPECT_EQ(pane->get_rect().y0, pane_top);
  // Strict comparisons on both edges: the line touches neither the description above it nor the
  // pane below.
  EXPECT_GT(texts[3]->get_rect().y0, texts[2]->get_rect().y1);
  EXPECT_LT(texts[3]->get_rect().y1, pane_top);

  line.reset();
  harness.layout(*frame, kavo_ui::Size{1000.0, 800.0});
  EXPECT_EQ(all_of<kavo_ui::Text>(*frame).size(), 3U) << "the line goes";
  EXPECT_EQ(pane->get_rect().y0, pane_top);
}

TEST(PageFrame, ExternalAccountsIsCappedAt1040AndOtherPagesSpanTheWidth) {
  struct Case {
    SettingsSection section;
    double pane_width;
  };
  sidebar_test::Harness harness;
  const kavo_ui::Widget* accounts_pane = nullptr;
  const kavo_ui::Widget* network_pane = nullptr;
  auto accounts = build_page_frame(SettingsSection::external_accounts, probe_pane(accounts_pane));
  auto network = build_page_frame(SettingsSection::network, probe_pane(network_pane));

  // At 1800 the page is wider than the limit, so the pane must be exactly as wide as the cap,
  // while the network pane at the same size must exceed it.
  harness.layout(*accounts, kavo_ui::Size{1800.0, 800.0});
  EXPECT_EQ(accounts_pane->get_rect().width(), accounts_page_max_width);
  harness.layout(*network, kavo_ui::Size{1800.0, 800.0});
  EXPECT_GT(network_pane->get_rect().width(), accounts_page_max_width);
  // The same frame is laid out again at 900, below the cap, which shows the width is worked out
  // anew on each layout.
  harness.layout(*accounts, kavo_ui::Size{900.0, 800.0});
  EXPECT_LT(accounts_pane->get_rect().width(), 900.0) << "the cap never widens a narrow page";
}

} // namespace
} // namespace settings
