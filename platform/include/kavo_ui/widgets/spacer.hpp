#pragma once
// A spacer takes the free space along its parent's main axis: in a row of a
// label, a spacer and a control, it pushes the control to the row's end.

#include <kavo_ui/widgets/support.hpp>

namespace kavo_ui {

class Spacer : public Widget {
public:
  Spacer() = default;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene&, Affine, TextRenderer&, const Theme&, const PaintContext&) override {}
  void handle_event(const Event&, EventContext&) override {}
  std::string_view type_name() const override { return "Spacer"; }
  Rect get_rect() const override { return rect; }
  bool needs_redraw() const override { return false; }
  bool is_layout_dirty() const override { return rect == Rect{}; }

private:
  Rect rect;
};

} // namespace kavo_ui
