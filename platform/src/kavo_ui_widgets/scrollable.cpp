#include <kavo_ui/widgets/scrollable.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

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

// Every control under `root` that a page built anew can be told apart by
// (an id or an action), with the card that holds it, if any.
// The control's accessibility record comes with it, read once.
void for_each_control(
    const Widget& root,
    const Card* card,
    const std::function<void(const Widget&, const Card*, const std::optional<AccessibilityRecord>&)>& visit) {
  for (const Widget* child : root.children()) {
    if (child == nullptr) {
      continue;
    }
    if (child->is_focusable()) {
      auto record = child->accessibility();
      if (child->id() || (record && record->action_address)) {
        visit(*child, card, record);
      }
    }
    const auto* inner = dynamic_cast<const Card*>(child);
    for_each_control(*child, inner != nullptr ? inner : card, visit);
  }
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
  lead = 0.0;
  tail = 0.0;
  rebase = true;
  if (next != scroll_y) {
    scroll_y = next;
    moved = true;
  }
}

void Scrollable::continue_from(const Scrollable& previous) {
  scroll_y = previous.scroll_y;
  lead = previous.lead;
  tail = previous.tail;
  anchor = previous.anchor;
  known = previous.known;
  rebase = previous.rebase;
  placed_rect = previous.placed_rect;
  moved = true;
}

void Scrollable::scroll_by_person(double target) {
  if (!std::isfinite(target)) {
    return;
  }
  // Never further into blank room than the view already is: it goes as the
  // person scrolls towards the content.
  const double next = std::clamp(target, std::min(scroll_y, 0.0), std::max(scroll_y, max_offset()));
  lead = std::max(-next, 0.0);
  tail = std::max(next - max_offset(), 0.0);
  rebase = true;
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
  double share = max_offset() > 0.0 ? std::clamp(scroll_y / max_offset(), 0.0, 1.0) : 0.0;
  double top = rect.y0 + travel * share;
  return Rect{rect.x1 - bar_width, top, rect.x1, top + thumb};
}

NodeId Scrollable::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  LayoutStyle style = LayoutStyle::column();
  style.overflow = Overflow::Scroll;
  style.flex_grow = 1.0;
  style.flex_shrink = 1.0;
  style.min_height = Dimension::points(0.0);
  // The view places its child itself: the offset may leave the content's
  // range by the blank room it keeps.
  own_node = build_parent_node(tree, context, registry, style);
  return own_node;
}

void Scrollable::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  rect = node_rect(tree, node_id, origin_x, origin_y);
  if (auto layout = tree.layout(node_id)) {
    content = layout->content_size.height;
  }
  // Rounding in a layout built anew is no change of size.
  if (std::abs(rect.width() - placed_rect.width()) >= 0.5 || std::abs(rect.height() - placed_rect.height()) >= 0.5) {
    // Reflowed: the person looks at it anew.
    rebase = true;
  }
  placed_rect = rect;
  scroll_y = std::clamp(scroll_y, -lead, max_offset() + tail);
  lead = std::max(-scroll_y, 0.0);
  tail = std::max(scroll_y - max_offset(), 0.0);
  moved = false;
  layout_stale = false;
  place_children(tree);
  keep_anchor(tree);
  follow_focus();
}

void Scrollable::place_children(const LayoutTree& tree) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    NodeId child = i < item_nodes.size() ? item_nodes[i] : NodeId{};
    items[i]->apply_layout(tree, child, rect.x0, rect.y0 - scroll_y);
  }
}

Scrollable::Identity Scrollable::identity_of(const Widget& control, const std::optional<AccessibilityRecord>& record) {
  return Identity{std::string(control.type_name()), control.id(), record ? record->action_address : std::nullopt};
}

Scrollable::Place Scrollable::place_of(const Widget& control, const std::optional<AccessibilityRecord>& record) const {
  const Rect shown = control.get_rect();
  return Place{identity_of(control, record), shown.y0 - rect.y0, shown.y1 > rect.y0 && shown.y0 < rect.y1};
}

std::vector<Scrollable::Place> Scrollable::places() const {
  std::vector<Place> found;
  for_each_control(*this, nullptr, [&](const Widget& control, const Card*, const auto& record) {
    found.push_back(place_of(control, record));
  });
  return found;
}

std::optional<Scrollable::Place> Scrollable::find_place(const std::vector<Place>& now, const Identity& control) {
  const auto same = [&](const Place& place) { return place.control == control; };
  // Two alike cannot be told apart.
  if (std::ranges::count_if(now, same) != 1) {
    return std::nullopt;
  }
  return *std::ranges::find_if(now, same);
}

Scrollable::Anchor Scrollable::anchor_at(const std::vector<Place>& now, const Place& used) {
  Anchor kept{used, {}};
  for (const auto& place : now) {
    if (place.in_view && place.top >= used.top && place.control != used.control) {
      kept.below.push_back(place);
    }
  }
  std::ranges::stable_sort(kept.below, std::less{}, &Place::top);
  return kept;
}

std::optional<Scrollable::Anchor> Scrollable::anchor_now(const std::vector<Place>& now) const {
  const Widget* focused_widget = focused_descendant(*this);
  if (focused_widget == nullptr) {
    return std::nullopt;
  }
  return anchor_at(now, place_of(*focused_widget, focused_widget->accessibility()));
}

std::optional<std::pair<Scrollable::Place, Scrollable::Place>>
Scrollable::kept_place(const std::vector<Place>& now, const std::optional<Anchor>& focused) const {
  if (!anchor) {
    return std::nullopt;
  }
  if (focused && focused->used.control == anchor->used.control) {
    return std::pair{anchor->used, focused->used};
  }
  // Focus on another control: the person went on from the one kept, unless
  // it came back to the control that went.
  if (focused && !anchor->in_stead) {
    return std::nullopt;
  }
  if (auto still = find_place(now, anchor->used.control)) {
    return std::pair{anchor->used, *still};
  }
  for (const auto& next : anchor->below) {
    if (auto found = find_place(now, next.control)) {
      return std::pair{next, *found};
    }
  }
  return std::nullopt;
}

void Scrollable::shift_by(const LayoutTree& tree, double by) {
  scroll_y += by;
  lead = std::max(-scroll_y, 0.0);
  tail = std::max(scroll_y - max_offset(), 0.0);
  shifted = true;
  place_children(tree);
}

bool Scrollable::show_new_card_above(const LayoutTree& tree, const std::vector<Place>& now, double top) {
  // The same controls as at the last layout: nothing appeared.
  if (known.empty() || std::ranges::equal(now, known, {}, &Place::control)) {
    return false;
  }
  // Per card: whether every control in it is new, and whether it asks for
  // text: a form to fill in, not a notice.
  struct Seen {
    const Card* card;
    bool all_new;
    bool has_field;
  };
  std::vector<Seen> cards;
  for_each_control(*this, nullptr, [&](const Widget& control, const Card* card, const auto& record) {
    if (card == nullptr) {
      return;
    }
    const bool is_new = std::ranges::find(known, identity_of(control, record)) == known.end();
    const bool field = record && record->role == accessibility_role::text_field;
    auto seen = std::ranges::find(cards, card, &Seen::card);
    if (seen == cards.end()) {
      cards.push_back(Seen{card, is_new, field});
    } else {
      seen->all_new = seen->all_new && is_new;
      seen->has_field = seen->has_field || field;
    }
  });
  double highest = std::numeric_limits<double>::infinity();
  for (const auto& seen : cards) {
    if (seen.all_new && seen.has_field && seen.card->get_rect().y0 < top) {
      highest = std::min(highest, seen.card->get_rect().y0);
    }
  }
  if (highest < rect.y0) {
    shift_by(tree, highest - rect.y0 - reveal_margin);
    // The new form wins over the control, which is not brought back.
    take_as_shown(focused_descendant(*this));
    return true;
  }
  return false;
}

void Scrollable::keep_anchor(const LayoutTree& tree) {
  // The controls' places, taken again only after the view shifted.
  std::vector<Place> now = places();
  std::optional<Place> kept_now;
  if (!rebase) {
    const auto focused = anchor_now(now);
    if (auto kept = kept_place(now, focused)) {
      const auto& [was, stands] = *kept;
      double moved_by = stands.top - was.top;
      // What appeared above the control and is taller than the room above it
      // would be scrolled out of sight: the view stays, and it shows.
      const bool hides_new_content = moved_by > was.top;
      if (!focused || focused->used.control != stands.control) {
        // A control kept without the focus (in the stead of one that went)
        // gets no blank room: a form that closes leaves no hole.
        moved_by =
            std::clamp(scroll_y + moved_by, std::min(scroll_y, 0.0), std::max(scroll_y, max_offset())) - scroll_y;
      }
      if (std::abs(moved_by) >= 0.5 && !hides_new_content) {
        shift_by(tree, moved_by);
        now = places();
      }
      if (auto shown = find_place(now, stands.control)) {
        if (show_new_card_above(tree, now, rect.y0 + shown->top)) {
          now = places();
        }
      }
      kept_now = find_place(now, stands.control);
    }
  }
  rebase = false;
  // The focused control, else the one kept for a control that went. Only a
  // control in view is kept where it is: one scrolled away is not where the
  // person looks.
  anchor = anchor_now(now);
  if (!anchor && kept_now) {
    anchor = anchor_at(now, *kept_now);
    anchor->in_stead = true;
  }
  if (anchor && !anchor->used.in_view) {
    anchor.reset();
  }
  known.clear();
  for (auto& place : now) {
    known.push_back(std::move(place.control));
  }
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
  if (focused_widget == revealed) {
    return;
  }
  const auto before = revealed_control;
  take_as_shown(focused_widget);
  // The same control built anew where it was is where the person saw it.
  if (focused_widget != nullptr && (!revealed_control || revealed_control != before)) {
    reveal(focused_widget->get_rect());
  }
}

void Scrollable::take_as_shown(const Widget* control) {
  revealed = control;
  revealed_control.reset();
  if (control != nullptr) {
    auto identity = identity_of(*control, control->accessibility());
    if (identity.id || identity.action) {
      revealed_control = std::move(identity);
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
    if (!at || !rect.contains(*at) || (max_offset() <= 0.0 && lead <= 0.0 && tail <= 0.0)) {
      return false;
    }
    double before = scroll_y;
    scroll_by_person(scroll_y + scroll->delta_y / scale);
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
      scroll_by_person(scroll_y + (at->y < thumb->y0 ? -rect.height() : rect.height()) * 0.9);
    }
    return true;
  }
  const auto* key = std::get_if<Event::KeyPress>(&event.value);
  if (key == nullptr) {
    return false;
  }
  switch (key->key) {
  case KeyCode::ArrowDown:
    scroll_by_person(scroll_y + line_step);
    return true;
  case KeyCode::ArrowUp:
    scroll_by_person(scroll_y - line_step);
    return true;
  case KeyCode::PageDown:
    scroll_by_person(scroll_y + rect.height() * 0.9);
    return true;
  case KeyCode::PageUp:
    scroll_by_person(scroll_y - rect.height() * 0.9);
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
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value);
      button && button->pressed && button->button == PointerButton::Primary && !rebase) {
    // The press focused the control under it where the person saw it: its
    // own change, laid out in this frame, keeps it there.
    auto pressed = anchor_now(places());
    anchor = pressed && pressed->used.in_view ? pressed : std::nullopt;
  }
  ParentWidget::handle_event(event, context);
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value); button && button->pressed) {
    // The press focused what the person aimed at where they saw it, partly
    // out of view or not: only a focus the keyboard moves is brought into
    // view.
    take_as_shown(focused_descendant(*this));
  }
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
  return moved || shifted || dragging_thumb || ParentWidget::needs_redraw();
}

void Scrollable::collect_damage(std::vector<Rect>& damage) const {
  if (moved || shifted) {
    damage.push_back(rect);
    return;
  }
  ParentWidget::collect_damage(damage);
}

void Scrollable::mark_drawn() {
  shifted = false;
  ParentWidget::mark_drawn();
}

bool Scrollable::is_layout_dirty() const {
  return moved || ParentWidget::is_layout_dirty();
}

bool Scrollable::layout_needs_measure() const {
  return is_layout_dirty();
}

} // namespace kavo_ui
