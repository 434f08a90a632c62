#include <kavo_ui/widgets/scrollable.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kavo_ui {
namespace {

constexpr double min_thumb = 28.0;
constexpr double reveal_margin = 12.0;

// The focused widget under `root`, if any.
const Widget* focused_descendant(const Widget& root) {
  for (const Widget* child : root.children()) {
    if (child == nullptr) {
      continue;
    }
    if (child->is_focused()) {
      return child;
    }
    if (const Widget* found = focused_descendant(*child)) {
      return found;
    }
  }
  return nullptr;
}

} // namespace

Scrollable::Scrollable(std::unique_ptr<Widget> child) {
  add_child(std::move(child));
}

double Scrollable::max_offset() const {
  return std::max(content - rect.height(), 0.0);
}

void Scrollable::scroll_to(double target) {
  double next = std::isfinite(target) ? std::max(target, 0.0) : 0.0;
  if (rect != Rect{}) {
    next = std::min(next, max_offset());
  }
  if (next != scroll_y) {
    scroll_y = next;
    moved = true;
  }
}

std::optional<Rect> Scrollable::thumb_rect() const {
  double view = rect.height();
  if (content <= view || view <= 0.0) {
    return std::nullopt;
  }
  double thumb = std::max(min_thumb, view * view / content);
  double travel = view - thumb;
  double top = rect.y0 + (max_offset() > 0.0 ? travel * scroll_y / max_offset() : 0.0);
  return Rect{rect.x1 - bar_width, top, rect.x1, top + thumb};
}

NodeId Scrollable::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  LayoutStyle style = LayoutStyle::column();
  style.overflow = Overflow::Scroll;
  style.flex_grow = 1.0;
  style.flex_shrink = 1.0;
  style.min_height = Dimension::points(0.0);
  own_node = build_parent_node(tree, context, registry, style);
  if (tree.contains(own_node)) {
    (void)tree.set_scroll_offset(own_node, Point{0.0, scroll_y});
  }
  return own_node;
}

void Scrollable::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  rect = node_rect(tree, node_id, origin_x, origin_y);
  if (auto layout = tree.layout(node_id)) {
    scroll_y = layout->scroll_offset.y;
    content = layout->content_size.height;
  }
  moved = false;
  layout_stale = false;
  apply_children(tree);
  follow_focus();
}

// Shows the target's rectangle: scrolls just enough, with a small margin.
void Scrollable::reveal(const Rect& target) {
  if (target == Rect{} || rect.height() <= 0.0) {
    return;
  }
  if (target.y0 < rect.y0) {
    scroll_to(scroll_y - (rect.y0 - target.y0) - reveal_margin);
  } else if (target.y1 > rect.y1) {
    double below = target.y1 - rect.y1 + reveal_margin;
    double above = target.y0 - rect.y0 - reveal_margin;
    scroll_to(scroll_y + std::min(below, std::max(above, 0.0)));
  }
}

void Scrollable::follow_focus() {
  if (reveal_request) {
    // Only a widget still in this subtree is looked at.
    const Widget* target = *reveal_request;
    reveal_request.reset();
    if (Widget::reveal_descendant(*target)) {
      reveal(target->get_rect());
    }
  }
  const Widget* focused_widget = focused_descendant(*this);
  if (focused_widget != revealed) {
    revealed = focused_widget;
    if (focused_widget != nullptr) {
      reveal(focused_widget->get_rect());
    }
  }
}

bool Scrollable::reveal_descendant(const Widget& target) {
  if (!Widget::reveal_descendant(target)) {
    return false;
  }
  reveal_request = &target;
  moved = true;
  return true;
}

void Scrollable::draw(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  PaintContext inner = paint;
  inner.clip = paint.clip ? paint.clip->intersect(rect) : rect;
  scene.push_clip(transform, rect);
  draw_children(scene, transform, text, theme, inner);
  scene.pop_clip();
  if (auto thumb = thumb_rect()) {
    Rect bar{thumb->x1 - 7.0, thumb->y0 + 2.0, thumb->x1 - 3.0, thumb->y1 - 2.0};
    float alpha = dragging_thumb ? 0.7F : 0.35F;
    scene.fill(transform, RoundedRect{bar, 2.0}, theme.colors.text_muted.with_alpha(alpha));
  }
}

bool Scrollable::handle_own_event(const Event& event, EventContext& context) {
  auto at = logical_pointer_position(event, context);
  double scale = context.scale_factor() > 0.0 ? context.scale_factor() : 1.0;
  if (const auto* scroll = std::get_if<Event::Scroll>(&event.value)) {
    if (!at || !rect.contains(*at) || max_offset() <= 0.0) {
      return false;
    }
    double before = scroll_y;
    scroll_to(scroll_y + scroll->delta_y / scale);
    return scroll_y != before;
  }
  if (std::holds_alternative<Event::PointerMove>(event.value)) {
    if (!dragging_thumb || !at || !std::isfinite(at->y)) {
      return false;
    }
    auto thumb = thumb_rect();
    double travel = thumb ? rect.height() - thumb->height() : 0.0;
    if (travel > 0.0) {
      scroll_to(drag_start_offset + (at->y - drag_start_y) * max_offset() / travel);
    }
    return true;
  }
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value)) {
    if (button->button != PointerButton::Primary) {
      return false;
    }
    if (!button->pressed) {
      bool was = dragging_thumb;
      dragging_thumb = false;
      return was;
    }
    auto thumb = thumb_rect();
    if (!thumb || !at || at->x < thumb->x0 || !rect.contains(*at)) {
      return false;
    }
    if (thumb->contains(*at)) {
      dragging_thumb = true;
      drag_start_y = at->y;
      drag_start_offset = scroll_y;
      context.request_pointer_capture();
    } else {
      // A press on the bar beside the thumb pages towards the press.
      scroll_to(scroll_y + (at->y < thumb->y0 ? -rect.height() : rect.height()) * 0.9);
    }
    return true;
  }
  const auto* key = std::get_if<Event::KeyPress>(&event.value);
  if (key == nullptr) {
    return false;
  }
  switch (key->key) {
  case KeyCode::ArrowDown:
    scroll_to(scroll_y + line_step);
    return true;
  case KeyCode::ArrowUp:
    scroll_to(scroll_y - line_step);
    return true;
  case KeyCode::PageDown:
    scroll_to(scroll_y + rect.height() * 0.9);
    return true;
  case KeyCode::PageUp:
    scroll_to(scroll_y - rect.height() * 0.9);
    return true;
  case KeyCode::Home:
    scroll_to(0.0);
    return true;
  case KeyCode::End:
    scroll_to(max_offset());
    return true;
  default:
    return false;
  }
}

// The scroll bar and a thumb drag come first; otherwise the children, and
// what they leave (the wheel, the keys) scrolls the view.
void Scrollable::handle_event(const Event& event, EventContext& context) {
  bool on_bar = false;
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value); button && button->pressed) {
    auto at = logical_pointer_position(event, context);
    auto thumb = thumb_rect();
    on_bar = at && thumb && rect.contains(*at) && at->x >= thumb->x0;
  }
  if (dragging_thumb || on_bar) {
    if (handle_own_event(event, context)) {
      context.set_handled();
    }
    return;
  }
  ParentWidget::handle_event(event, context);
  bool own_kind =
      std::holds_alternative<Event::Scroll>(event.value) || std::holds_alternative<Event::KeyPress>(event.value);
  if (own_kind && !context.is_handled() && handle_own_event(event, context)) {
    context.set_handled();
  }
}

std::optional<AccessibilityRecord> Scrollable::accessibility() const {
  AccessibilityRecord record;
  record.role = accessibility_role::scroll_view;
  return record;
}

bool Scrollable::needs_animation_frame() const {
  bool any = false;
  for_each_child([&](const Widget& child) { any = any || child.needs_animation_frame(); });
  return any;
}

bool Scrollable::take_structure_dirty() {
  bool dirty = ParentWidget::take_structure_dirty();
  return dirty || moved;
}

bool Scrollable::needs_redraw() const {
  return moved || dragging_thumb || ParentWidget::needs_redraw();
}

void Scrollable::collect_damage(std::vector<Rect>& damage) const {
  if (moved) {
    damage.push_back(rect);
    return;
  }
  ParentWidget::collect_damage(damage);
}

void Scrollable::mark_drawn() {
  ParentWidget::mark_drawn();
}

bool Scrollable::is_layout_dirty() const {
  return moved || ParentWidget::is_layout_dirty();
}

bool Scrollable::layout_needs_measure() const {
  return is_layout_dirty();
}

} // namespace kavo_ui
