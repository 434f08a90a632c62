#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/text.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(Text, MutedAndAnExplicitColourReplaceEachOther) {
  Theme theme = Theme::dark();
  Color red = Color::hex(0xFF0000);

  Text text = Text("caption").with_color(red).muted();
  EXPECT_TRUE(text.is_muted());
  EXPECT_FALSE(text.color());
  EXPECT_EQ(text.resolved_color(theme), theme.colors.text_muted);

  text.with_color(red);
  EXPECT_FALSE(text.is_muted());
  EXPECT_EQ(text.resolved_color(theme), red);
  EXPECT_EQ(Text("plain").resolved_color(theme), theme.colors.text_primary);
}

TEST(Text, WrapsAtItsWidthUnlessWrappingIsOff) {
  // 13 px text advances 6.5 per character: "aaaa bbbb" (58.5 px) fits in 70.
  const std::string words = "aaaa bbbb cccc dddd";
  Harness h;
  Column column;
  column.push(boxed(Text(words).with_size(13)));
  column.push(boxed(Text(words).with_size(13).with_wrap(false)));
  Container box = Container::with_child(boxed(std::move(column))).with_width(70);
  h.layout(box, Size{400, 400});
  h.draw(box);

  auto texts = h.scene.all<TextCommand>();
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[0]->style.max_width, 70.0);
  EXPECT_FALSE(texts[1]->style.max_width);
  EXPECT_DOUBLE_EQ(texts[1]->position.y - texts[0]->position.y, 15.6 * 2);
}

TEST(Text, MarkDrawnClearsBothRedrawFlags) {
  Text text("Network");
  EXPECT_TRUE(text.needs_redraw());
  text.mark_drawn();
  EXPECT_FALSE(text.needs_redraw());
  text.with_size(20);
  EXPECT_TRUE(text.needs_redraw());
  EXPECT_TRUE(text.is_layout_dirty());
}

TEST(Text, ReportsItsWordsToAssistiveTechnology) {
  auto record = Text("Wi-Fi").with_id("network.wifi.title").accessibility();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "Wi-Fi");
  EXPECT_EQ(record->id, "network.wifi.title");
}

} // namespace
