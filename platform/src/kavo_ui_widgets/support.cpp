/*
 * Shared plumbing for widgets: it creates layout nodes and ties them to their widgets, turns
 * computed layouts into rectangles, converts pointer positions, and gives containers a base that
 * owns its children. A container builds its children's nodes first and its own around them, then
 * hands its rectangle down so each child can place itself. Events, syncing, updates, drawing and
 * dirty checks are passed on to the children, with the container's own flags merged in.
 */
#include <kavo_ui/widgets/support.hpp>

#include <kavo_ui/event_dispatch.hpp>

#include <variant>

namespace kavo_ui {

// Layout locations are relative to the parent, so the caller passes the parent's corner as the
// origin: 100 plus a location of 12 gives 112. A node without a layout gives an empty Rect.
Rect node_rect(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  auto layout = tree.layout(node);
  if (!layout) {
    return Rect{};
  }
  return Rect::from_origin_size(Point{origin_x + layout->location.x, origin_y + layout->location.y}, layout->size);
}

// The registry gets the address of the widget, not ownership. If the tree refuses the node,
// nothing is registered and the default NodeId comes back.
NodeId leaf_node(LayoutTree& tree, WidgetRegistry& registry, Widget& widget, const LayoutStyle& style) {
  auto node = tree.new_leaf(style);
  if (!node) {
    return NodeId{};
  }
  registry.register_widget(*node, &widget);
  return *node;
}

NodeId measured_leaf_node(
    LayoutTree& tree, WidgetRegistry& registry, Widget& widget, const LayoutStyle& style, MeasureFunction measure) {
  auto node = tree.new_leaf_with_measure(style, std::move(measure));
  if (!node) {
    return NodeId{};
  }
  registry.register_widget(*node, &widget);
  return *node;
}

// Divides by the display scale, so an event at 300 with a scale of 2 becomes 150. A scale of zero
// or less counts as 1.
std::optional<Point> logical_pointer_position(const Event& event, const EventContext& context) {
  auto position = event.position();
  if (!position) {
    return std::nullopt;
  }
  double scale = context.scale_factor() > 0.0 ? context.scale_factor() : 1.0;
  return Point{position->x / scale, position->y / scale};
}

// Searches the whole subtree, so a container answers true when a widget deep inside it wants the
// pointer.
bool holds_pointer(const Widget& widget) {
  if (widget.wants_pointer_capture()) {
    return true;
  }
  for (const Widget* child : widget.children()) {
    if (child != nullptr && holds_pointer(*child)) {
      return true;
    }
  }
  return false;
}

// ParentWidget

void ParentWidget::add_child(std::unique_ptr<Widget> child) {
  if (!child) {
    return;
  }
  items.push_back(std::move(child));
  structure_changed = true;
  layout_stale = true;
  redraw = true;
}

std::vector<Widget*> ParentWidget::child_list() const {
  std::vector<Widget*> list;
  list.reserve(items.size());
  for (const auto& item : items) {
    list.push_back(item.get());
  }
  return list;
}

void ParentWidget::for_each_child(ChildVisitor visitor) const {
  for (const auto& item : items) {
    visitor(*item);
  }
}

NodeId ParentWidget::build_parent_node(LayoutTree& tree,
                                       LayoutContext& context,
                                       WidgetRegistry& registry,
                                       const LayoutStyle& style) {
  item_nodes.clear();
  std::vector<NodeId> built;
  built.reserve(items.size());
  for (auto& item : items) {
    NodeId child = item->build_layout(tree, context, registry);
    // Every id is kept, even one the tree does not hold, because item_nodes must line up with
    // items by index. Only ids the tree holds become children of the new node.
    item_nodes.push_back(child);
    if (tree.contains(child)) {
      built.push_back(child);
    }
  }
  auto node = tree.new_with_children(style, built);
  if (!node) {
    return NodeId{};
  }
  registry.register_widget(*node, this);
  return *node;
}

void ParentWidget::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  // The rectangle must be set before the children are placed, since its corner is their origin.
  rect = node_rect(tree, node, origin_x, origin_y);
  layout_stale = false;
  apply_children(tree);
}

void ParentWidget::apply_children(const LayoutTree& tree) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A child added after the last build has no node yet and gets the default id.
    NodeId child = i < item_nodes.size() ? item_nodes[i] : NodeId{};
    items[i]->apply_layout(tree, child, rect.x0, rect.y0);
  }
}

void ParentWidget::sync(StateDocument& document, SyncContext& context) {
  for (auto& item : items) {
    item->sync(document, context);
  }
}

bool ParentWidget::update() {
  bool any = false;
  for (auto& item : items) {
    // The call stands left of the || so that it runs for every child. The other way round, the
    // first true would skip the updates of the rest.
    any = item->update() || any;
  }
  return any;
}

void ParentWidget::draw(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  draw_children(scene, transform, text, theme, paint);
}

void ParentWidget::draw_children(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  for (auto& item : items) {
    item->draw_with_presence(scene, transform, text, theme, paint);
  }
}

// The frame loop routes an event to the children it is for (see
// forward_event); an event without a route reaches every child, except that
// a child holding the pointer then takes pointer events alone.
void ParentWidget::handle_event(const Event& event, EventContext& context) {
  if (!context.is_routed() && event.position()) {
    for (auto& item : items) {
      if (holds_pointer(*item)) {
        item->handle_event(event, context);
        return;
      }
    }
  }
  forward_event(child_list(), event, context);
}

void ParentWidget::on_commit() {
  for (auto& item : items) {
    item->on_commit();
  }
}

bool ParentWidget::take_structure_dirty() {
  bool dirty = structure_changed;
  structure_changed = false;
  for (auto& item : items) {
    // Same order as in update(): each child must clear its own flag even when dirty is already
    // true.
    dirty = item->take_structure_dirty() || dirty;
  }
  return dirty;
}

bool ParentWidget::needs_redraw() const {
  if (redraw || items.empty()) {
    return true;
  }
  for (const auto& item : items) {
    if (item->needs_redraw()) {
      return true;
    }
  }
  return false;
}

void ParentWidget::collect_damage(std::vector<Rect>& damage) const {
  // The container's whole rectangle is reported here, so the children are not asked for their
  // parts.
  if (redraw) {
    damage.push_back(rect);
    return;
  }
  for (const auto& item : items) {
    item->collect_damage(damage);
  }
}

void ParentWidget::mark_drawn() {
  redraw = false;
  for (auto& item : items) {
    item->mark_drawn();
  }
}

bool ParentWidget::is_layout_dirty() const {
  if (layout_stale || items.empty()) {
    return true;
  }
  for (const auto& item : items) {
    if (item->is_layout_dirty()) {
      return true;
    }
  }
  return false;
}

} // namespace kavo_ui
