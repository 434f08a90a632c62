/*
 * Fills leftover room between its siblings: it grows with factor 1, may shrink to zero either way,
 * and only records its rectangle after layout.
 */
#include <kavo_ui/widgets/spacer.hpp>

namespace kavo_ui {

NodeId Spacer::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.flex_grow = 1.0;
  style.min_width = Dimension::points(0.0);
  style.min_height = Dimension::points(0.0);
  return leaf_node(tree, registry, *this, style);
}

void Spacer::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

} // namespace kavo_ui
