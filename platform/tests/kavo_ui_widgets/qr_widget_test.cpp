/*
 * Checks when a QR widget can encode its content, how large the code gets, and what is drawn on
 * success and on failure.
 */
#include <kavo_ui/widgets/qr_widget.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(QrWidget, StartsWithItsIdLabelAndLevelM) {
  QrWidget qr("WIFI:T:WPA;S:home;P:secret123;;");
  EXPECT_EQ(qr.id(), "qr_widget");
  EXPECT_EQ(qr.label(), "QR code");
  EXPECT_EQ(qr.error_correction(), QrErrorCorrection::Medium);
  EXPECT_EQ(qr.quiet_zone(), 4U);
  EXPECT_FALSE(qr.error().has_value());
  EXPECT_GT(qr.width(), 0U);
  // The modules form one flat square array, width entries for each row.
  EXPECT_EQ(qr.modules().size(), qr.width() * qr.width());
  auto record = qr.accessibility();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "QR code");
  EXPECT_EQ(record->id, "qr_widget");
}

// The widths run from 21, the smallest QR symbol, to 177, the largest, and leave out the quiet
// zone. One byte past the limit gives width 0 and an error, not a cut text. The explicit length 3
// keeps the zero byte inside the string.
TEST(QrWidget, HoldsAtMost2331BytesAtLevelM) {
  struct Case {
    std::string content;
    std::size_t width;
    bool error;
  };
  const std::vector<Case> cases = {
      {"", 21, false},
      {"a", 21, false},
      {std::string(2331, 'a'), 177, false},
      {std::string(2332, 'a'), 0, true},
      {std::string("a\0b", 3), 21, false},
  };
  for (const auto& c : cases) {
    QrWidget qr(c.content);
    EXPECT_EQ(qr.width(), c.width) << c.content.size();
    EXPECT_EQ(qr.modules().size(), c.width * c.width) << c.content.size();
    EXPECT_EQ(qr.error().has_value(), c.error) << c.content.size();
  }
}

TEST(QrWidget, AShortTextAfterAFailureClearsTheError) {
  QrWidget qr(std::string(2332, 'a'));
  ASSERT_TRUE(qr.error());
  EXPECT_TRUE(qr.modules().empty());

  qr.set_content("hello");
  EXPECT_EQ(qr.content(), "hello");
  EXPECT_FALSE(qr.error());
  EXPECT_EQ(qr.width(), 21U);
}

TEST(QrWidget, DrawsTheCodeOrTheError) {
  Harness h;
  QrWidget qr("hello");
  h.layout(qr, Size{400, 400});
  h.draw(qr);
  EXPECT_EQ(qr.get_rect().width(), QrWidget::default_size);
  // The whole code takes two fills, not one per module.
  EXPECT_EQ(h.scene.all<FillCommand>().size(), 2U);
  EXPECT_TRUE(h.drawn_texts().empty());

  // 3000 bytes exceed the limit of 2331, so the error text is drawn in place of the code, without
  // another layout.
  qr.set_content(std::string(3000, 'x'));
  h.draw(qr);
  auto texts = h.drawn_texts();
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0], "QR code unavailable: " + *qr.error());
}

} // namespace
