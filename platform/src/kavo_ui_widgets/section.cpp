/*
 * Stacks child widgets in a column with equal gaps. Construction takes ownership of the children
 * and push appends more; build_layout and measure both depend on spacing, so they must keep
 * treating it alike.
 */
#include <kavo_ui/widgets/section.hpp>

#include <algorithm>
#include <cmath>

namespace kavo_ui {

// A NaN or infinite gap becomes default_gap; a negative one becomes 0.
Section::Section(std::vector<std::unique_ptr<Widget>> children, double gap)
    : spacing(std::isfinite(gap) ? std::max(gap, 0.0) : default_gap) {
  for (auto& child : children) {
    add_child(std::move(child));
  }
}

Section Section::with_gap(std::vector<std::unique_ptr<Widget>> children, double gap) {
  return Section(std::move(children), gap);
}

Section& Section::push(std::unique_ptr<Widget> child) & {
  add_child(std::move(child));
  return *this;
}

NodeId Section::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  LayoutStyle style = LayoutStyle::column();
  style.row_gap = spacing;
  return build_parent_node(tree, context, registry, style);
}

// The stacked children's own sizes and the gaps between them.
Size Section::measure(MeasureContext& context) {
  Size total;
  for (auto& item : items) {
    Size child = item->measure(context);
    total.width = std::max(total.width, child.width);
    total.height += child.height;
  }
  // Avoids size() - 1 wrapping around when empty. Three 20-high children with spacing 8 give 76.
  if (items.size() > 1) {
    total.height += spacing * static_cast<double>(items.size() - 1);
  }
  return total;
}

} // namespace kavo_ui
