#include <kavo_ui/text.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo_ui;

// Measured at size 10: 5 px a character, 12 px a line.
struct MeasureCase {
  const char* name;
  std::string text;
  std::optional<double> max_width;
  TextMetrics expected;
};

// The size is fixed at 10 because the expected figures in the case tables are worked out for it.
void expect_measures(const std::vector<MeasureCase>& cases, bool ellipsize) {
  FixedAdvanceTextMeasurer m;
  for (const auto& c : cases) {
    TextStyle style;
    style.size = 10;
    style.max_width = c.max_width;
    style.ellipsize = ellipsize;
    EXPECT_EQ(m.measure(c.text, style), c.expected) << c.name;
  }
}

TEST(FixedAdvanceTextMeasurer, MeasuresWithoutFontMetrics) {
  // The width is that of the widest line. At 40, "abc def" takes 35 and adding " ghi" would make
  // 55, so a second line starts. A word wider than the limit is not split, so the result can
  // exceed the width asked for: ten characters stay 50 wide under a limit of 20.
  const std::vector<MeasureCase> cases = {
      {"one line", "abcd", std::nullopt, {20, 12, 1}},
      {"code points, not bytes", "Größe “x”", std::nullopt, {45, 12, 1}},
      {"empty text is one empty line", "", std::nullopt, {0, 12, 1}},
      {"newlines break", "ab\nabcdef", std::nullopt, {30, 24, 2}},
      {"fits exactly", "abc def", 35.0, {35, 12, 1}},
      {"wraps between words", "abc def ghi", 40.0, {35, 24, 2}},
      {"a long word stays whole", "abcdefghij xy", 20.0, {50, 24, 2}},
      {"zero width puts every word on a line", "ab cde f", 0.0, {15, 36, 3}},
  };
  expect_measures(cases, false);
  EXPECT_DOUBLE_EQ(FixedAdvanceTextMeasurer().line_height(20), 24);
}

TEST(FixedAdvanceTextMeasurer, AnEllipsizedParagraphKeepsToOneLineWithinTheWidth) {
  // A width of 62 has room for twelve characters of 5, hence 60. In the two-paragraph case the
  // first is cut to four characters, 20 wide, and the second fits, giving two lines.
  const std::vector<MeasureCase> cases = {
      {"a text that fits is whole", "abc def", 40.0, {35, 12, 1}},
      {"a wider text is cut, not wrapped", "A user-defined custom Layout", 62.0, {60, 12, 1}},
      {"each paragraph is one line", "abc def ghi\nab", 20.0, {20, 24, 2}},
      {"without a width nothing is cut", "abc def ghi", std::nullopt, {55, 12, 1}},
  };
  expect_measures(cases, true);
}

TEST(MeasureText, WrapsAtTheFixedWidthElseAtTheAvailableWidth) {
  FixedAdvanceTextMeasurer m;
  TextStyle style;
  style.size = 10; // 5 px a character, 12 px a line
  const char* text = "abc defg hi";

  MeasureContext free(m, 1.0F);
  EXPECT_EQ(measure_text(free, text, style), (Size{55, 12}));

  MeasureContext narrow(m, 1.0F);
  narrow.available_width = 40;
  // "abc defg" is eight characters and fills the 40 exactly, which still counts as fitting; "hi"
  // goes to the second line.
  EXPECT_EQ(measure_text(narrow, text, style), (Size{40, 24}));
  // One line where there is room for it; broken only where there is not.
  EXPECT_EQ(measure_text(free, text, style, false), (Size{55, 12}));
  EXPECT_EQ(measure_text(narrow, text, style, false), (Size{40, 24}));

  MeasureContext fixed(m, 1.0F);
  fixed.known_width = 20;
  fixed.available_width = 400;
  // The known width wins over the available 400. At 20 each word gets its own line, and three
  // lines of 12 make 36.
  EXPECT_EQ(measure_text(fixed, text, style), (Size{20, 36}));

  MeasureContext smallest(m, 1.0F);
  smallest.available_width = 0;
  // With no room at all the text shrinks to its widest word, "defg", at 4 * 5 = 20.
  EXPECT_EQ(measure_text(smallest, text, style).width, 20);
  EXPECT_EQ(measure_text(smallest, text, style, false), (Size{55, 12})) << "a one-line text is never smaller";
}

TEST(TextRenderer, RecordsTextRunsUnderItsTransform) {
  Scene scene;
  FixedAdvanceTextMeasurer m;
  TextRenderer text(scene, m);
  text.draw_text("Network", 14, Color::hex(0xFFFFFF), Point{44, 11});
  // Affects only runs drawn from here on; the first run keeps the identity it was recorded with.
  text.set_transform(Affine::translate(5, 6));
  TextStyle wrapped;
  wrapped.size = 11;
  wrapped.max_width = 100;
  text.draw_text("Map", wrapped, Color::hex(0x808080), Point{1, 2});

  auto runs = scene.all<TextCommand>();
  ASSERT_EQ(runs.size(), 2U);
  EXPECT_EQ(runs[0]->text, "Network");
  EXPECT_EQ(runs[0]->style.size, 14);
  EXPECT_FALSE(runs[0]->style.max_width.has_value());
  EXPECT_EQ(runs[0]->position, (Point{44, 11}));
  EXPECT_EQ(runs[0]->transform, Affine::identity());
  EXPECT_EQ(runs[1]->style, wrapped);
  EXPECT_EQ(runs[1]->transform, Affine::translate(5, 6));
  // At size 11 a character is 5.5 wide, and four of them make 22.
  EXPECT_EQ(text.measure("abcd", wrapped).width, 22);
}

} // namespace
