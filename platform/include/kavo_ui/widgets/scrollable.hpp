#pragma once
// A vertical scroll view around one child: the child is laid out at its
// natural height and shown through the scrollable's rectangle. The wheel,
// a drag of the scroll bar's thumb (a press on the bar pages), and the Page
// Up, Page Down, Home, End and Up and Down keys that the focused widget
// inside leaves unused move it. When the keyboard focus moves to a widget
// inside that lies outside the view, the view scrolls to show it. The view
// itself takes no focus, so Tab goes straight to the controls in it.
//
// Inside a parent of fixed height (the shell's columns) the scrollable
// fills the height left to it.

#include <kavo_ui/widgets/support.hpp>

#include <memory>
#include <optional>

namespace kavo_ui {

class Scrollable : public ParentWidget {
public:
  static constexpr double line_step = 40.0;
  static constexpr double bar_width = 10.0;

  explicit Scrollable(std::unique_ptr<Widget> child);

  Widget* child() const { return items.empty() ? nullptr : items.front().get(); }
  // How far the content is scrolled, and how far it can be.
  double offset() const { return scroll_y; }
  double max_offset() const;
  double content_height() const { return content; }
  // Scrolls to the offset (clamped at the next layout).
  void scroll_to(double offset);
  // The scroll bar's thumb, while the content is taller than the view.
  std::optional<Rect> thumb_rect() const;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  std::string_view type_name() const override { return "Scrollable"; }
  const Widget* as_any() const override { return this; }
  bool reveal_descendant(const Widget& target) override;
  std::optional<Rect> child_clip_rect() const override { return rect; }
  void set_focus(bool focused) override { focus = focused; }
  bool is_focused() const override { return focus; }
  std::optional<AccessibilityRecord> accessibility() const override;
  bool wants_pointer_capture() const override { return dragging_thumb; }
  bool needs_animation_frame() const override;
  bool take_structure_dirty() override;
  bool needs_redraw() const override;
  void collect_damage(std::vector<Rect>& damage) const override;
  void mark_drawn() override;
  bool is_layout_dirty() const override;
  bool layout_needs_measure() const override;

private:
  bool handle_own_event(const Event& event, EventContext& context);
  void reveal(const Rect& target);
  void follow_focus();

  NodeId own_node;
  double scroll_y = 0.0;
  double content = 0.0;
  bool focus = false;
  bool dragging_thumb = false;
  double drag_start_y = 0.0;
  double drag_start_offset = 0.0;
  // The scroll position changed since the last layout placed the child.
  bool moved = false;
  const Widget* revealed = nullptr;
  std::optional<const Widget*> reveal_request;
};

} // namespace kavo_ui
