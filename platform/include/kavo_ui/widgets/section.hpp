#pragma once
// A section: children stacked at the section's full width with a fixed gap
// between neighbours. Pages and cards hold their rows in sections.

#include <kavo_ui/widgets/support.hpp>

#include <memory>
#include <vector>

namespace kavo_ui {

class Section : public ParentWidget {
public:
  static constexpr double default_gap = 12.0;

  explicit Section(std::vector<std::unique_ptr<Widget>> children = {}, double gap = default_gap);
  static Section with_gap(std::vector<std::unique_ptr<Widget>> children, double gap);

  Section& push(std::unique_ptr<Widget> child) &;
  Section&& push(std::unique_ptr<Widget> child) && { return std::move(push(std::move(child))); }

  double gap() const { return spacing; }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  Size measure(MeasureContext& context) override;
  std::string_view type_name() const override { return "Section"; }

private:
  double spacing;
};

} // namespace kavo_ui
