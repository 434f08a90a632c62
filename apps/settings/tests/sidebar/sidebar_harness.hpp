#pragma once
// Lays out and draws a widget the way the frame loop does, with the
// fixed-advance text measurer, and walks a tree for the widgets of one type.

#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <widget/widget.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace sidebar_test {

struct Harness {
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  kavo_ui::Scene scene;
  kavo_ui::Theme theme = kavo_ui::Theme::dark();

  void layout(kavo_ui::Widget& root, kavo_ui::Size window, float scale = 1.0F) {
    tree.clear();
    registry.clear();
    kavo_ui::LayoutContext context(scale, measurer);
    kavo_ui::NodeId node = root.build_layout(tree, context, registry);
    auto computed = tree.compute_layout(node, window, measurer, scale);
    ASSERT_TRUE(computed.has_value()) << computed.error().display();
    root.apply_layout(tree, node, 0.0, 0.0);
  }

  void draw(kavo_ui::Widget& root) {
    scene.clear();
    kavo_ui::TextRenderer text(scene, measurer);
    root.draw(scene, kavo_ui::Affine::identity(), text, theme, kavo_ui::PaintContext{});
  }
};

// Every widget of type T in the tree, in pre-order.
template <class T> void collect(const kavo_ui::Widget& widget, std::vector<const T*>& found) {
  if (const auto* typed = dynamic_cast<const T*>(&widget)) {
    found.push_back(typed);
  }
  for (const kavo_ui::Widget* child : widget.children()) {
    collect(*child, found);
  }
}

template <class T> std::vector<const T*> all_of(const kavo_ui::Widget& root) {
  std::vector<const T*> found;
  collect(root, found);
  return found;
}

} // namespace sidebar_test
