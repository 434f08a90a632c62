/*
 * Lays out cards in a test harness and checks where the title, the description and the body land,
 * and what gets drawn. The layout tests put the card in a column, keep raw pointers to its parts
 * before ownership moves into the card, and compare rectangles once layout has run. They count on
 * 18 of padding at each side and 32 of vertical padding in all.
 */
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(Card, PutsTheDescriptionAtTheTitleLinesEndAndTheChildBelow) {
  Harness h;
  auto badge = std::make_unique<Badge>(Badge::with_tone("Active", tone::positive));
  Badge* badge_ptr = badge.get();
  auto body = std::make_unique<Container>(Container().with_height(100));
  Container* body_ptr = body.get();
  Column page;
  page.push(boxed(card_surface_with_description("Wi-Fi", std::move(badge), std::move(body))));
  h.layout(page, Size{600, 400});
  // The cast is unchecked, so it holds only while the card is the first widget pushed.
  const Card& card = static_cast<const Card&>(*page.children()[0]);

  EXPECT_EQ(card.title(), "Wi-Fi");
  EXPECT_EQ(card.description(), badge_ptr);
  EXPECT_EQ(card.body(), body_ptr);
  EXPECT_EQ(card.children().size(), 2U);
  // The badge ends at the right padding edge, 600 - 18 = 582, whatever its own width.
  EXPECT_DOUBLE_EQ(badge_ptr->get_rect().x1, 600 - 18);
  EXPECT_GT(body_ptr->get_rect().y0, card.title_rect().y1);
  EXPECT_EQ(body_ptr->get_rect().x0, 18.0);
  EXPECT_EQ(body_ptr->get_rect().x1, 600.0 - 18);
  EXPECT_EQ(card.get_rect().y1, body_ptr->get_rect().y1 + 16);
}

TEST(Card, PutsTheDescriptionBelowATitleThatLeavesItNoRoom) {
  // In 200 (164 inside the padding) the title's widest word and the 110-wide
  // button do not fit side by side: the button goes under the title, whole
  // and inside the card.
  Harness h;
  auto button = std::make_unique<Button>(Button("add", "Add device").with_size(110, 32));
  Button* button_ptr = button.get();
  Column page;
  page.push(boxed(
      card_surface_with_description("Add a personal device", std::move(button), boxed(Container().with_height(20)))));
  h.layout(page, Size{200, 400});
  const Card& card = static_cast<const Card&>(*page.children()[0]);

  Rect title = card.title_rect();
  Rect placed = button_ptr->get_rect();
  // The full 110 shows that the button moved down instead of being squeezed beside the title.
  EXPECT_EQ(placed.width(), 110);
  EXPECT_EQ(placed.x0, 18.0);
  EXPECT_DOUBLE_EQ(placed.y0, title.y1 + 8);
  EXPECT_LE(title.x1, 200 - 18);
  EXPECT_GT(card.body()->get_rect().y0, placed.y1);
}

TEST(Card, DrawsItsSurfaceUnderTheTitleAndChildren) {
  Harness h;
  Card card = card_surface("Internet access", boxed(Badge::with_tone("Online", tone::positive)));
  h.layout(card, Size{400, 300});
  h.draw(card);

  const auto& commands = h.scene.commands();
  ASSERT_FALSE(commands.empty());
  // The surface has to be the first command, or it would paint over the texts. get_if gives null
  // for another kind of command, hence the assertion before the brush is read.
  const auto* surface = std::get_if<FillCommand>(&commands.front());
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->brush.color, h.theme.colors.surface_raised);
  EXPECT_EQ(h.drawn_texts(), (std::vector<std::string>{"Internet access", "Online"}));
}

TEST(Card, AnUntitledCardHasNoHeader) {
  Harness h;
  Column page;
  page.push(boxed(Card(boxed(Container().with_height(40)))));
  h.layout(page, Size{300, 300});
  const Card& card = static_cast<const Card&>(*page.children()[0]);
  EXPECT_FALSE(card.title());
  EXPECT_FALSE(card.description());
  // 40 for the body plus 32 of padding is 72, so a header left empty takes no height.
  EXPECT_EQ(card.get_rect().height(), 40.0 + 32);
}

} // namespace
