#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/control.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/text.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // 13 px text advances 6.5 per character: "aaaa bbbb" (58.5 px) fits in 70,
  // the whole text (123.5 px) in 130.
  const std::string words = "aaaa bbbb cccc dddd";
  Harness h;
  Column column;
  column.push(boxed(Text(words).with_size(13)));
  column.push(boxed(Text(words).with_size(13).with_wrap(false)));
  Container box = Container::with_child(boxed(std::move(column))).with_width(130);
  h.layout(box, Size{400, 400});
  h.draw(box);

  auto texts = h.scene.all<TextCommand>();
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[0]->style.max_width, 130.0);
  EXPECT_FALSE(texts[1]->style.max_width);
  EXPECT_DOUBLE_EQ(texts[1]->position.y - texts[0]->position.y, 15.6);
}

TEST(Text, OneLineKeepsItsWidthBesideOthersAndBreaksOnlyWhereTheLineIsShorter) {
  // Beside a 100-wide box in 200: a wrapping text shrinks and wraps beside
  // it, a one-line text keeps its 123.5 px and the box moves below; alone in
  // 70, the one-line text breaks ("aaaa bbbb" is 58.5 px) rather than runs
  // past the edge.
  const std::string words = "aaaa bbbb cccc dddd";
  struct Case {
    std::string name;
    bool wrap;
    double width;
    bool beside;
    Rect text;
    std::optional<double> drawn_max_width;
  };
  const std::vector<Case> cases = {
      {"a wrapping text wraps beside the box", true, 200, true, Rect{0, 0, 100, 31.2}, 100.0},
      {"a one-line text keeps its line and the box moves down",
       false,
       200,
       true,
       Rect{0, 0, 123.5, 15.6},
       std::nullopt},
      {"a one-line text longer than its line breaks", false, 70, false, Rect{0, 0, 58.5, 31.2}, 58.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    Row row;
    row.with_cross_alignment(Align::Start);
    row.push(boxed(Text(words).with_size(13).with_wrap(c.wrap)));
    if (c.beside) {
      LayoutStyle fixed;
      fixed.width = Dimension::points(100);
      fixed.height = Dimension::points(10);
      fixed.flex_shrink = 0;
      row.push(boxed(Container().with_style(fixed)));
    }
    Container box = Container::with_child(boxed(std::move(row))).with_width(c.width);
    h.layout(box, Size{400, 400});
    h.draw(box);

    const Widget* text = box.children()[0]->children()[0];
    EXPECT_EQ(text->get_rect(), c.text);
    if (c.beside) {
      const Widget* other = box.children()[0]->children()[1];
      EXPECT_EQ(other->get_rect().y0 >= c.text.y1, !c.wrap) << "the box moves below a one-line text";
    }
    auto runs = h.scene.all<TextCommand>();
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0]->style.max_width, c.drawn_max_width);
  }
}

TEST(Text, AnEllipsizedTextKeepsToOneLineAndGivesWayToWhatIsBesideIt) {
  // Twenty thousand characters beside a one-line text of 130 px in a
  // 300-wide row: the long text takes what the other leaves and is cut
  // there, on one line.
  const std::string name(20000, 'n');
  Harness h;
  Row row;
  auto text = std::make_unique<Text>(Text(name).with_size(13).with_ellipsis(true));
  Text* shown = text.get();
  row.push(std::move(text));
  row.push(boxed(Text(std::string(20, 'v')).with_size(13).with_wrap(false)));
  Container box = Container::with_child(boxed(std::move(row))).with_width(300);
  h.layout(box, Size{400, 400});
  h.draw(box);

  EXPECT_TRUE(shown->ellipsizes());
  EXPECT_FALSE(shown->wraps());
  EXPECT_DOUBLE_EQ(shown->get_rect().width(), 170.0);
  EXPECT_DOUBLE_EQ(shown->get_rect().height(), 15.6);
  auto texts = h.scene.all<TextCommand>();
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_TRUE(texts[0]->style.ellipsize);
  EXPECT_EQ(texts[0]->style.max_width, 170.0);
  EXPECT_DOUBLE_EQ(texts[1]->position.x, 170.0);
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

// A countdown line changes without its page being built again: the text
// takes what the record holds at each sync, in the window's own frames.
TEST(Text, FollowsTheRecordItShows) {
  auto line = std::make_shared<LocalStateInner<std::string>>("Restoring in 15 seconds");
  auto owned = std::make_unique<Text>(Text("stale").following(line));
  Text* text = owned.get();
  EXPECT_EQ(text->text(), "Restoring in 15 seconds");
  Column column;
  column.push(std::move(owned));
  Driven tree(boxed(std::move(column)));
  const auto drawn = [&] {
    std::vector<std::string> texts;
    for (const auto* run : tree.driver->scene().all<TextCommand>()) {
      texts.push_back(run->text);
    }
    return texts;
  };
  EXPECT_EQ(drawn(), std::vector<std::string>{"Restoring in 15 seconds"});

  ASSERT_TRUE(LocalState<std::string>::write(*line, "Restoring in 9 seconds"));
  tree.frame();
  EXPECT_EQ(text->text(), "Restoring in 9 seconds");
  EXPECT_EQ(drawn(), std::vector<std::string>{"Restoring in 9 seconds"});
  EXPECT_EQ(text->accessibility()->name, "Restoring in 9 seconds");
}

} // namespace
