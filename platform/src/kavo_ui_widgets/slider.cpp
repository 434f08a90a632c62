/*
 * Lets the user pick a number from 0 to 1 by dragging, by keyboard or through accessibility
 * actions. All of these go through set_by_user, which clamps the value, redraws and passes the
 * change on. The value is backed either by a shared local state, written at once, or by a document
 * key, written at the next sync through pending. Sync also brings outside changes back, but not
 * during a drag. A bound action is emitted per change, except that a drag emits once on release.
 */
#include <kavo_ui/widgets/slider.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kavo_ui {
namespace {

constexpr double knob_radius = 8.0;
constexpr double track_thickness = 4.0;

// std::clamp would let NaN through, so non-finite input becomes 0.
double clamp_unit(double value) {
  return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

} // namespace

Slider::Slider(std::string control_name, std::string state_key)
    : name(std::move(control_name)), key(std::move(state_key)) {
}

// Remembering the generation read here keeps the first sync from taking the initial value for an
// outside change. A null pointer leaves a slider without shared state.
Slider Slider::from_state(std::shared_ptr<LocalStateInner<double>> local) {
  Slider slider;
  if (local) {
    auto [value, generation] = LocalState<double>::read(*local);
    slider.current = clamp_unit(value);
    slider.seen_generation = generation;
  }
  slider.state = std::move(local);
  return slider;
}

Slider& Slider::with_id(std::string_view id) & {
  widget_id = std::string(id);
  return *this;
}

Slider& Slider::with_enabled(bool on) & {
  set_enabled_flag(on);
  return *this;
}

Slider& Slider::on_action(kavo_actions::ActionBinding<double> binding) & {
  // bind has to run before the binding is moved into the emitter.
  bind(binding);
  emitter.emplace(std::move(binding));
  return *this;
}

// Insets the track by the knob radius so that the resting knob stays inside rect at both ends. The
// std::max keeps the width from going negative: a rect 10 wide gives a track of width 0.
Rect Slider::track_rect() const {
  double mid = (rect.y0 + rect.y1) / 2;
  return Rect{rect.x0 + knob_radius,
              mid - track_thickness / 2,
              std::max(rect.x1 - knob_radius, rect.x0 + knob_radius),
              mid + track_thickness / 2};
}

Point Slider::knob_center() const {
  Rect track = track_rect();
  return Point{track.x0 + track.width() * current, (rect.y0 + rect.y1) / 2};
}

double Slider::value_at(double x) const {
  Rect track = track_rect();
  // Avoids dividing by zero. With a track from 8 to 108, x = 33 gives 0.25 and x = 0 clamps to 0.
  if (track.width() <= 0.0) {
    return current;
  }
  return clamp_unit((x - track.x0) / track.width());
}

void Slider::set_by_user(double value) {
  if (!is_enabled()) {
    return;
  }
  double next = clamp_unit(value);
  // An unchanged value stops here, so pressing an arrow at the end of the range emits and writes
  // nothing.
  if (next == current) {
    return;
  }
  current = next;
  redraw = true;
  // Only the action waits for the release; the state or pending write below happens on each change
  // of the drag.
  if (capturing) {
    drag_moved = true;
  } else if (emitter) {
    (void)emitter->emit(next);
  }
  if (state) {
    // Taking over the generation of this write keeps sync from reading it back as someone else's
    // change.
    if (auto generation = LocalState<double>::write(*state, next)) {
      seen_generation = *generation;
    }
  } else if (key) {
    pending = next;
  }
}

NodeId Slider::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.height = Dimension::points(height);
  style.min_width = Dimension::points(80.0);
  // Uses the width the layout has already fixed, or preferred_width when there is none.
  node = measured_leaf_node(tree, registry, *this, style, [](MeasureContext& measure) {
    return Size{measure.known_width.value_or(preferred_width), height};
  });
  return node;
}

void Slider::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  place(tree, node_id, origin_x, origin_y);
}

void Slider::draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PaintContext& paint) {
  const Colors& c = theme.colors;
  Rect track = track_rect();
  scene.fill(transform, RoundedRect{track, track_thickness / 2}, faded(c.pressed_surface));
  Point knob = knob_center();
  Rect filled{track.x0, track.y0, knob.x, track.y1};
  if (filled.width() > 0.0) {
    scene.fill(transform, RoundedRect{filled, track_thickness / 2}, faded(c.accent));
  }
  // The 2.0 stroke below sits at radius - 1.0, so its outer edge matches the fill.
  double radius = (hovered || capturing) && is_enabled() ? knob_radius + 1.0 : knob_radius;
  scene.fill(transform, Circle{knob, radius}, faded(c.text_primary));
  scene.stroke(StrokeStyle::with_width(2.0), transform, Circle{knob, radius - 1.0}, faded(c.accent));
  if (focused && paint.focus_visible) {
    StrokeStyle ring = StrokeStyle::with_width(2.0);
    scene.stroke(ring, transform, Circle{knob, radius + 3.0}, c.focus);
  }
}

void Slider::handle_event(const Event& event, EventContext& context) {
  track_hover(event, context);
  auto at = logical_pointer_position(event, context);
  if (std::holds_alternative<Event::PointerMove>(event.value)) {
    // There is no rect check, so a drag continues outside the slider. A non-finite x is ignored
    // because clamp_unit would send the knob to 0.
    if (capturing && at && std::isfinite(at->x)) {
      set_by_user(value_at(at->x));
      context.set_handled();
    }
    return;
  }
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value)) {
    if (button->button != PointerButton::Primary) {
      return;
    }
    if (button->pressed && at && rect.contains(*at) && is_enabled()) {
      // Must be set before set_by_user, so that the jump to the pressed point counts as part of
      // the drag and is emitted on release, not twice.
      capturing = true;
      drag_moved = false;
      pressed = true;
      set_by_user(value_at(at->x));
      context.request_pointer_capture();
      context.set_handled();
    } else if (!button->pressed && capturing) {
      capturing = false;
      pressed = false;
      // One invocation per drag: where the user let go.
      if (drag_moved && emitter) {
        (void)emitter->emit(current);
      }
      drag_moved = false;
      redraw = true;
      context.set_handled();
    }
    return;
  }
  if (const auto* key_press = std::get_if<Event::KeyPress>(&event.value)) {
    if (focused && handle_key(*key_press)) {
      context.set_handled();
    }
  }
}

// Returns true for a slider key even when the value cannot change, so the key is still consumed at
// either end.
bool Slider::handle_key(const Event::KeyPress& key_press) {
  switch (key_press.key) {
  case KeyCode::ArrowLeft:
  case KeyCode::ArrowDown:
    set_by_user(current - step);
    return true;
  case KeyCode::ArrowRight:
  case KeyCode::ArrowUp:
    set_by_user(current + step);
    return true;
  case KeyCode::PageDown:
    set_by_user(current - page_step);
    return true;
  case KeyCode::PageUp:
    set_by_user(current + page_step);
    return true;
  case KeyCode::Home:
    set_by_user(0.0);
    return true;
  case KeyCode::End:
    set_by_user(1.0);
    return true;
  default:
    return false;
  }
}

// While the user drags, the slider keeps its own value: a value written back
// into the document meanwhile would make the knob jump under the pointer.
void Slider::sync(StateDocument& document, SyncContext& context) {
  if (state) {
    auto [value, generation] = LocalState<double>::read(*state);
    // seen_generation is left alone during a drag, so an outside write is picked up after release
    // unless the drag has since written its own value.
    if (generation != seen_generation && !capturing) {
      seen_generation = generation;
      current = clamp_unit(value);
      redraw = true;
    }
    return;
  }
  if (!key) {
    return;
  }
  // Comes before the drag check so that the user's changes reach the document during the drag, and
  // before the read so that the older stored value does not undo them.
  if (pending) {
    (void)document.put(ObjId::root(), *key, ScalarValue::f64(*pending));
    pending.reset();
    context.request_follow_up();
    return;
  }
  if (capturing) {
    return;
  }
  if (auto stored = read_number(document, *key)) {
    double value = clamp_unit(*stored);
    if (value != current) {
      current = value;
      redraw = true;
    }
  }
}

void Slider::set_interaction_environment(const InteractionEnvironment& value) {
  store_environment(value, true);
}

std::optional<kavo_actions::ControlInvocation> Slider::take_control_invocation() {
  return emitter ? emitter->take() : std::nullopt;
}

std::optional<AccessibilityRecord> Slider::accessibility() const {
  AccessibilityRecord record = base_record(accessibility_role::slider);
  if (!bound) {
    record.with_id(*id());
  }
  if (name) {
    record.with_name(*name);
  }
  // Rounds to a whole percent: 0.256 is reported as "26%".
  record.with_value(std::to_string(static_cast<int>(std::lround(current * 100.0))) + "%");
  return record;
}

bool Slider::perform_action(const WidgetAction& action, InvocationContext) {
  if (!is_enabled()) {
    return false;
  }
  if (std::holds_alternative<WidgetAction::Increment>(action.value)) {
    set_by_user(current + step);
    return true;
  }
  if (std::holds_alternative<WidgetAction::Decrement>(action.value)) {
    set_by_user(current - step);
    return true;
  }
  if (const auto* set = std::get_if<WidgetAction::SetValue>(&action.value)) {
    double parsed = 0.0;
    const char* end = set->text.data() + set->text.size();
    auto [ptr, error] = std::from_chars(set->text.data(), end, parsed);
    // The whole text must be a number: "0.5" is accepted, "50%" is not. from_chars also parses
    // "inf" and "nan", hence the finite check; "2" is clamped to 1.
    if (error == std::errc() && ptr == end && std::isfinite(parsed)) {
      set_by_user(parsed);
      return true;
    }
  }
  return false;
}

} // namespace kavo_ui
