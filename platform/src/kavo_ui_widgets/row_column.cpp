/*
 * Lays out children in a line, across for Row and down for Column. The setters record choices, and
 * build_layout asks resolved_style to combine them into the style for the parent node at each
 * build.
 */
#include <kavo_ui/widgets/row_column.hpp>

namespace kavo_ui {

NodeId FlexBox::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  return build_parent_node(tree, context, registry, resolved_style());
}

Row& Row::push(std::unique_ptr<Widget> child) & {
  add_child(std::move(child));
  return *this;
}

Row& Row::with_cross_alignment(Align align) & {
  set_alignment(align);
  structure_changed = true;
  return *this;
}

// Wrapped lines stand as far apart as neighbours do.
Row& Row::with_gap(double gap) & {
  layout.column_gap = gap;
  layout.row_gap = gap;
  return *this;
}

LayoutStyle Row::resolved_style() const {
  // Works on a copy, so the defaults filled in here never overwrite the stored settings.
  LayoutStyle style = layout;
  style.direction = FlexDirection::Row;
  // A row too narrow for its children at their smallest continues below
  // rather than running past its parent's edge.
  style.wrap = true;
  // The unset marker is tested before the cast because it stands for no choice, not for an Align
  // value. A row then centres its children.
  style.align_items = alignment == alignment_unset ? Align::Center : static_cast<Align>(alignment);
  return style;
}

Column& Column::push(std::unique_ptr<Widget> child) & {
  add_child(std::move(child));
  return *this;
}

Column& Column::with_cross_alignment(Align align) & {
  set_alignment(align);
  structure_changed = true;
  return *this;
}

Column& Column::with_gap(double gap) & {
  layout.row_gap = gap;
  return *this;
}

Column& Column::with_fill_width(bool on) & {
  fill_width = on;
  return *this;
}

Column& Column::with_grow(bool on) & {
  grow = on;
  return *this;
}

LayoutStyle Column::resolved_style() const {
  LayoutStyle style = layout;
  style.direction = FlexDirection::Column;
  // Unlike a row, a column with no alignment set stretches its children across its width.
  style.align_items = alignment == alignment_unset ? Align::Stretch : static_cast<Align>(alignment);
  // Full width replaces any width in the stored layout; growing is separate and claims spare room
  // along the parent's main axis.
  if (fill_width) {
    style.width = Dimension::percent(100.0);
  }
  if (grow) {
    style.flex_grow = 1.0;
  }
  return style;
}

} // namespace kavo_ui
