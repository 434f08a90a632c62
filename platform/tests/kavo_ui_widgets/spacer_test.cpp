/*
 * Checks that a spacer reports itself unmeasured until a layout gives it a rectangle, and that it
 * adds nothing to the scene.
 */
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>

#include "widget_harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

TEST(Spacer, NeedsLayoutUntilItHasARectangle) {
  Spacer spacer;
  EXPECT_TRUE(spacer.is_layout_dirty());
  EXPECT_TRUE(spacer.layout_needs_measure());
  EXPECT_FALSE(spacer.needs_redraw());

  Harness h;
  Row row;
  auto owned = std::make_unique<Spacer>();
  Spacer* laid_out = owned.get();
  row.push(boxed(Text("label"))).push(std::move(owned));
  h.layout(row, Size{200, 40});
  EXPECT_FALSE(laid_out->is_layout_dirty());
  EXPECT_FALSE(laid_out->layout_needs_measure());
  // The spacer takes the width that the label leaves in the 200-wide row, so its right edge meets
  // the row's.
  EXPECT_EQ(laid_out->get_rect().x1, 200.0);
}

TEST(Spacer, DrawsNothing) {
  Harness h;
  Spacer spacer;
  h.layout(spacer, Size{100, 100});
  h.draw(spacer);
  EXPECT_TRUE(h.scene.empty());
}

} // namespace
