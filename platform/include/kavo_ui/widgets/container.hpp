#pragma once
// A box around at most one child with a layout of its own: a fixed width or
// height, a maximum width, padding. Without a child it is an empty gap.

#include <kavo_ui/widgets/support.hpp>

#include <memory>

namespace kavo_ui {

class Container : public ParentWidget {
public:
  Container();
  static Container with_child(std::unique_ptr<Widget> child);

  // Every size left unset follows the content; the child fills the width.
  Container& with_width(double width) &;
  Container&& with_width(double width) && { return std::move(with_width(width)); }
  Container& with_height(double height) &;
  Container&& with_height(double height) && { return std::move(with_height(height)); }
  Container& with_max_width(double width) &;
  Container&& with_max_width(double width) && { return std::move(with_max_width(width)); }
  Container& with_padding(Edges padding) &;
  Container&& with_padding(Edges padding) && { return std::move(with_padding(padding)); }
  // Replaces the whole layout style.
  Container& with_style(const LayoutStyle& style) &;
  Container&& with_style(const LayoutStyle& style) && { return std::move(with_style(style)); }

  const LayoutStyle& style() const { return layout; }
  Widget* child() const { return items.empty() ? nullptr : items.front().get(); }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  std::string_view type_name() const override { return "Container"; }

private:
  LayoutStyle layout;
};

} // namespace kavo_ui
