#pragma once
// Lays out a built tree the way the frame loop does, with the fixed-advance
// text measurer so geometry never depends on fonts.

#include <kavo_ui/layout.hpp>
#include <kavo_ui/text.hpp>
#include <widget/widget.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rows_test {

struct Harness {
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;

  void layout(kavo_ui::Widget& root, kavo_ui::Size window) {
    tree.clear();
    registry.clear();
    kavo_ui::LayoutContext context(1.0F, measurer);
    kavo_ui::NodeId node = root.build_layout(tree, context, registry);
    auto computed = tree.compute_layout(node, window, measurer);
    ASSERT_TRUE(computed.has_value()) << computed.error().display();
    root.apply_layout(tree, node, 0.0, 0.0);
  }
};

// The type names of the widget's children, in order.
inline std::vector<std::string> child_types(const kavo_ui::Widget& parent) {
  std::vector<std::string> out;
  for (const kavo_ui::Widget* c : parent.children()) {
    out.emplace_back(c->type_name());
  }
  return out;
}

} // namespace rows_test
