#pragma once
// What every toolkit widget type shares: boxing a widget, placing a laid-out
// node, the accessibility roles the toolkit reports, and the base of the
// types that hold children.

#include <widget/widget.hpp>

#include <kavo_ui/event.hpp>
#include <kavo_ui/layout.hpp>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavo_ui {

// A widget value moved into a box, for the child lists of containers:
// boxed(Text("Wi-Fi").with_size(13)).
template <class W> std::unique_ptr<Widget> boxed(W&& widget) {
  static_assert(std::is_base_of_v<Widget, std::remove_cvref_t<W>>);
  return std::make_unique<std::remove_cvref_t<W>>(std::forward<W>(widget));
}

// The node's rectangle in window coordinates: the parent's origin plus the
// node's location, with the node's size; zero when the node has no layout.
Rect node_rect(const LayoutTree& tree, NodeId node, double origin_x, double origin_y);

// A leaf node for the widget, registered under it. A refused creation gives
// the zero node id, which lays out to a zero rectangle.
NodeId leaf_node(LayoutTree& tree, WidgetRegistry& registry, Widget& widget, const LayoutStyle& style);
NodeId measured_leaf_node(
    LayoutTree& tree, WidgetRegistry& registry, Widget& widget, const LayoutStyle& style, MeasureFunction measure);

// Whether the widget or one inside it holds the pointer (a drag, an open list).
bool holds_pointer(const Widget& widget);

// The position of a pointer or scroll event in logical pixels.
std::optional<Point> logical_pointer_position(const Event& event, const EventContext& context);

// The role byte of the accessibility records the toolkit reports.
namespace accessibility_role {
inline constexpr std::uint8_t window = 2;
inline constexpr std::uint8_t label = 3;
inline constexpr std::uint8_t image = 4;
inline constexpr std::uint8_t button = 5;
inline constexpr std::uint8_t switch_control = 6;
inline constexpr std::uint8_t slider = 7;
inline constexpr std::uint8_t combo_box = 8;
inline constexpr std::uint8_t text_field = 9;
inline constexpr std::uint8_t progress = 10;
inline constexpr std::uint8_t status = 11;
inline constexpr std::uint8_t scroll_view = 12;
inline constexpr std::uint8_t group = 13;
inline constexpr std::uint8_t list_item = 20;
inline constexpr std::uint8_t map = 38;
} // namespace accessibility_role

// The base of the toolkit types that own children: it keeps them, builds
// their layout nodes, places them, draws them in order and passes frame,
// event and commit calls on along the route the frame loop gave the event;
// without a route, while a child's subtree holds the pointer (a drag, an
// open list), pointer events go to that child alone.
class ParentWidget : public Widget {
public:
  void sync(StateDocument& document, SyncContext& context) override;
  bool update() override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void for_each_child(ChildVisitor visitor) const override;
  Rect get_rect() const override { return rect; }
  void on_commit() override;
  bool take_structure_dirty() override;
  bool needs_redraw() const override;
  void collect_damage(std::vector<Rect>& damage) const override;
  void mark_drawn() override;
  bool is_layout_dirty() const override;

  std::size_t child_count() const { return items.size(); }

protected:
  ParentWidget() = default;

  std::vector<Widget*> child_list() const override;

  // Builds every child's node, then a node of `style` over them, registered
  // under this widget. Children whose node was refused are left out.
  NodeId
  build_parent_node(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry, const LayoutStyle& style);
  void add_child(std::unique_ptr<Widget> child);
  // Places the children at this widget's origin.
  void apply_children(const LayoutTree& tree);
  void draw_children(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint);

  std::vector<std::unique_ptr<Widget>> items;
  std::vector<NodeId> item_nodes; // parallel to items, from the last build
  Rect rect;
  bool structure_changed = true; // children added since take_structure_dirty
  bool layout_stale = true;      // children added since the last layout
  bool redraw = true;
};

} // namespace kavo_ui
