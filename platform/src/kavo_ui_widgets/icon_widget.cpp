/*
 * Shows one glyph in a square with equal padding on each side, over an optional rounded
 * background. The setters store values that build_layout turns into a fixed, unshrinkable box;
 * apply_layout then records where that box landed, and draw paints into the recorded rectangle.
 */
#include <kavo_ui/widgets/icon_widget.hpp>

#include <kavo_ui/icon.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cmath>

namespace kavo_ui {
namespace {

// NaN, infinity and negative numbers give the fallback; zero is kept. So with_size(-1) returns to
// default_size, not to the size set before.
double non_negative(double value, double fallback) {
  return std::isfinite(value) && value >= 0.0 ? value : fallback;
}

} // namespace

IconWidget::IconWidget(std::uint8_t code) : glyph(code) {
}

IconWidget& IconWidget::with_size(double size) & {
  side = non_negative(size, default_size);
  return *this;
}

IconWidget& IconWidget::with_padding(double padding) & {
  inset = non_negative(padding, 0.0);
  return *this;
}

IconWidget& IconWidget::with_color(Color c) & {
  color = c;
  return *this;
}

IconWidget& IconWidget::with_background(Color c) & {
  background = c;
  return *this;
}

NodeId IconWidget::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  // Padding counts on both sides: a side of 20 with an inset of 4 asks for 28.
  style.width = Dimension::points(side + 2 * inset);
  style.height = Dimension::points(side + 2 * inset);
  style.flex_shrink = 0.0;
  return leaf_node(tree, registry, *this, style);
}

void IconWidget::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

void IconWidget::draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PaintContext&) {
  if (background) {
    // Half the height caps the radius: a theme radius of 8 gives 10, but a box 16 high gets 8.
    scene.fill(transform, RoundedRect{rect, std::min(theme.corner_radius * 1.25, rect.height() / 2)}, *background);
  }
  Icon::draw(scene, transform, glyph, color.value_or(theme.colors.text_primary), glyph_square());
}

} // namespace kavo_ui
