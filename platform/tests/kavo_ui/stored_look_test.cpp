/*
 * Feeds JSON settings text to read_stored_look and checks the look that comes out, then does the
 * same through a settings.json on disk for stored_look and StoredLookReader. The answer is
 * optional in each case, so a test asserts that it is there, and that its theme is, before reading
 * fields. The closing test is about text scale instead: one style goes through ScaledTextMeasurer
 * and TextRenderer, and both must use the same enlarged font size.
 */
#include <kavo_ui/stored_look.hpp>
#include <kavo_ui/text.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

TEST(StoredLook, ReadsTheAppearanceObjectWhole) {
  auto look = read_stored_look(
      R"({"version":1,"appearance":{"theme":"Light","high_contrast":true,"reduce_motion":true,"text_scale":1.15,"ui_scale":1.25,"cursor":"x"}})");
  ASSERT_TRUE(look && look->theme);
  EXPECT_EQ(look->theme->name, "Light");
  EXPECT_TRUE(look->high_contrast);
  EXPECT_TRUE(look->reduce_motion);
  // Exact equality holds only if the number ends up as the float nearest 1.15, since the double
  // 1.15 differs from 1.15F.
  EXPECT_EQ(look->text_scale, 1.15F);
  EXPECT_EQ(look->ui_scale, 1.25F);
}

TEST(StoredLook, NamesOutsideTheListAndCustomNamesAndAMissingScale) {
  struct Case {
    const char* theme;
    const char* shown;
  };
  // A name with the "custom:" prefix is shown as "Configured", while an unknown plain name falls
  // back to "Dark"; neither loses the look.
  for (const Case& c : std::vector<Case>{{"Nord", "Nord"}, {"custom:sea", "Configured"}, {"Plaid", "Dark"}}) {
    std::string text = std::string(R"({"appearance":{"theme":")") + c.theme +
                       R"(","high_contrast":false,"reduce_motion":false,"text_scale":1.0}})";
    auto look = read_stored_look(text);
    ASSERT_TRUE(look && look->theme) << c.theme;
    EXPECT_EQ(look->theme->name, c.shown);
    // A missing ui_scale means 1, unlike one of the wrong type, which costs the whole look in the
    // next test.
    EXPECT_EQ(look->ui_scale, 1.0F);
  }
}

TEST(StoredLook, NothingUsableGivesNoLook) {
  // The last two texts repeat a member directly inside appearance. Repeating the unknown "x" is as
  // fatal as repeating "theme", although a single unknown member, such as "cursor" above, is
  // accepted.
  for (
      const char* text :
      {"",
       "{",
       "[]",
       R"({"version":1})",
       R"({"appearance":"Dark"})",
       R"({"appearance":{"theme":"Dark","high_contrast":false,"reduce_motion":false}})",
       R"({"appearance":{"theme":"Dark","high_contrast":"no","reduce_motion":false,"text_scale":1}})",
       R"({"appearance":{"theme":"Dark","high_contrast":false,"reduce_motion":false,"text_scale":1,"ui_scale":"2"}})",
       R"({"appearance":{"theme":"Light","high_contrast":false,"reduce_motion":false,"text_scale":1,"theme":"Nord"}})",
       R"({"appearance":{"theme":"Light","high_contrast":false,"reduce_motion":false,"text_scale":1,"x":[{"a":1}],"x":2}})"}) {
    EXPECT_FALSE(read_stored_look(text)) << text;
  }
}

TEST(StoredLook, ARepeatedMemberElsewhereOrDeeperDoesNotCount) {
  auto look = read_stored_look(
      R"({"display":{"scale":1,"scale":2},)"
      R"("appearance":{"theme":"Light","high_contrast":false,"reduce_motion":false,"text_scale":1,"extra":{"a":1,"a":2}}})");
  ASSERT_TRUE(look && look->theme);
  EXPECT_EQ(look->theme->name, "Light");
}

TEST(StoredLook, ADocumentNestingTooDeeplyGivesNoLook) {
  // The appearance object is well formed; the 100000 nested arrays beside it are what must make
  // the reader give up, without recursing until the stack runs out.
  std::string text = R"({"appearance":{"theme":"Light","high_contrast":false,"reduce_motion":false,"text_scale":1},)"
                     R"("other":)" +
                     std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(read_stored_look(text));
}

TEST(StoredLook, ComesFromTheConfigurationFolder) {
  kavo_test::XdgSandbox sandbox;
  EXPECT_FALSE(stored_look());
  kavo_test::write_file(
      sandbox.config / "kavo" / "settings.json",
      R"({"appearance":{"theme":"Beige","high_contrast":false,"reduce_motion":false,"text_scale":1.0}})");
  auto look = stored_look();
  ASSERT_TRUE(look && look->theme);
  EXPECT_EQ(look->theme->name, "Beige");
}

TEST(StoredLook, TheReaderReadsAgainOnlyAfterTheFileChanged) {
  kavo_test::XdgSandbox sandbox;
  const auto file = sandbox.config / "kavo" / "settings.json";
  auto look_with = [](const char* scale) {
    return std::string(R"({"appearance":{"theme":"Dark","high_contrast":false,"reduce_motion":false,"text_scale":)") +
           scale + "}}";
  };
  StoredLookReader reader;
  EXPECT_FALSE(reader.take_changed()) << "no file";
  kavo_test::write_file(file, look_with("1.3"));
  // The appearance of a file counts as a change. Taking it uses it up, so the next call is empty
  // until the file is rewritten.
  auto first = reader.take_changed();
  ASSERT_TRUE(first);
  EXPECT_FLOAT_EQ(first->text_scale, 1.3F);
  EXPECT_FALSE(reader.take_changed()) << "unchanged";

  kavo_test::write_file(file, look_with("0.85"));
  auto second = reader.take_changed();
  ASSERT_TRUE(second);
  EXPECT_FLOAT_EQ(second->text_scale, 0.85F);
  EXPECT_FALSE(reader.take_changed());
}

TEST(ScaledText, MeasuresAndDrawsAtTheStylesSizeTimesTheScale) {
  Scene scene;
  FixedAdvanceTextMeasurer fixed;
  ScaledTextMeasurer scaled(fixed);
  scaled.set_text_scale(1.3);
  TextStyle style;
  style.size = 10.0;
  style.max_width = 26.0;
  // Four characters of 6.5 each fit a line of 26: the width to wrap at keeps its size.
  auto metrics = scaled.measure("abcd efgh", style);
  EXPECT_DOUBLE_EQ(metrics.width, 26.0);
  EXPECT_EQ(metrics.lines, 2U);
  EXPECT_DOUBLE_EQ(metrics.height, 2 * 13.0 * FixedAdvanceTextMeasurer::line_height_factor);
  // The caller passes the unscaled size: 10 × 1.3 = 13, and 13 × 1.2 = 15.6.
  EXPECT_DOUBLE_EQ(scaled.line_height(10.0), 15.6);
  TextRenderer renderer(scene, scaled);
  renderer.draw_text("abcd", style, Color{}, Point{});
  auto runs = scene.all<TextCommand>();
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_DOUBLE_EQ(runs[0]->style.size, 13.0);
  // Only the font size is scaled in the drawn command; a scaled width would be 33.8 and wrap
  // elsewhere than the measurement did.
  EXPECT_EQ(runs[0]->style.max_width, 26.0);
}

} // namespace
