/*
 * Wraps child widgets in one layout node whose style is set through chained setters. The style is
 * only read in build_layout, so setters take effect at the next build.
 */
#include <kavo_ui/widgets/container.hpp>

namespace kavo_ui {

Container::Container() : layout(LayoutStyle::column()) {
}

Container Container::with_child(std::unique_ptr<Widget> child) {
  Container container;
  container.add_child(std::move(child));
  return container;
}

Container& Container::with_width(double width) & {
  layout.width = Dimension::points(width);
  return *this;
}

Container& Container::with_height(double height) & {
  layout.height = Dimension::points(height);
  return *this;
}

Container& Container::with_max_width(double width) & {
  layout.max_width = Dimension::points(width);
  return *this;
}

Container& Container::with_padding(Edges padding) & {
  layout.padding = padding;
  return *this;
}

// Replaces the whole style, dropping any width, height or padding set before it, so call it ahead
// of the other setters.
Container& Container::with_style(const LayoutStyle& style) & {
  layout = style;
  return *this;
}

NodeId Container::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  return build_parent_node(tree, context, registry, layout);
}

} // namespace kavo_ui
