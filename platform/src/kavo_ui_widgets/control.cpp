/*
 * Holds the behaviour interactive widgets share: focus, hover, press tracking, enabled state,
 * action binding and the basic accessibility record. Derived widgets feed events to track_hover
 * and follow_press, which test against the rectangle stored by place, so layout has to come first.
 * State changes raise the redraw flag. The free functions at the end read and write single values
 * under the root of the state document.
 */
#include <kavo_ui/widgets/control.hpp>

#include <kavo_actions/action_address.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

#include <cmath>
#include <variant>

namespace kavo_ui {
void ControlWidget::set_focus(bool on) {
  if (focused != on) {
    focused = on;
    redraw = true;
  }
}

// A control without a binding depends on its own flag alone; a bound one also needs its action to
// be available at present.
bool ControlWidget::is_enabled() const {
  if (!enabled) {
    return false;
  }
  return !bound || available;
}

void ControlWidget::refresh_control_action_availability(const AvailabilityContext& context) {
  if (bound) {
    set_binding_available(context.is_available(bound->resource_id, bound->action_id));
  }
}

std::vector<ControlActionBinding> ControlWidget::control_action_bindings() const {
  auto bindings = Widget::control_action_bindings();
  if (bound) {
    // The base class supplies the list; only entries whose address equals this control's own get
    // their spec replaced, so bindings of other widgets in the list stay untouched.
    const std::string address = kavo_actions::ActionAddress{bound->resource_id, bound->action_id}.encode();
    for (auto& binding : bindings) {
      if (binding.action_address == address) {
        binding.spec = bound_spec;
      }
    }
  }
  return bindings;
}

void ControlWidget::set_binding_available(bool on) {
  if (available != on) {
    available = on;
    redraw = true;
  }
}

void ControlWidget::store_environment(const InteractionEnvironment& environment_value, bool clears_press) {
  environment = environment_value;
  // Checks the environment just stored, not the previous one, and drops a press in progress so
  // that a later release does not count as a click.
  if (clears_press && environment.clears_transient()) {
    pressed = false;
    redraw = true;
  }
}

void ControlWidget::set_enabled_flag(bool on) {
  enabled = on;
  redraw = true;
}

void ControlWidget::place(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  rect = node_rect(tree, node_id, origin_x, origin_y);
}

bool ControlWidget::track_hover(const Event& event, EventContext& context) {
  if (!std::holds_alternative<Event::PointerMove>(event.value)) {
    return false;
  }
  auto at = logical_pointer_position(event, context);
  // A pointer without a usable position counts as outside, which ends the hover. The result is
  // true only when the hover state flips.
  bool inside = at && rect.contains(*at);
  if (inside == hovered) {
    return false;
  }
  hovered = inside;
  redraw = true;
  return true;
}

// Turns button events into steps of a click: a press inside starts it, and the release ends it as
// clicked when inside or released when outside. Only the start depends on accepts, so a press
// already begun is finished even if the control has since been disabled.
ControlWidget::PressStep ControlWidget::follow_press(const Event& event, EventContext& context, bool accepts) {
  const auto* button = std::get_if<Event::PointerButtonChange>(&event.value);
  if (button == nullptr) {
    return PressStep::not_a_button;
  }
  if (button->button != PointerButton::Primary) {
    return PressStep::ignored;
  }
  auto at = logical_pointer_position(event, context);
  bool inside = at && rect.contains(*at);
  if (button->pressed && inside && accepts) {
    pressed = true;
    redraw = true;
    // Capture brings the release here even if the pointer has left the control; without it pressed
    // could stay set.
    context.request_pointer_capture();
    context.set_handled();
    return PressStep::pressed;
  }
  if (!button->pressed && pressed) {
    pressed = false;
    redraw = true;
    context.set_handled();
    return inside ? PressStep::clicked : PressStep::released;
  }
  return PressStep::ignored;
}

AccessibilityRecord ControlWidget::base_record(std::uint8_t role) const {
  AccessibilityRecord record;
  if (bound) {
    record.with_action_address(kavo_actions::ActionAddress{bound->resource_id, bound->action_id}.encode());
  }
  record.role = role;
  record.focused = focused;
  record.focusable = is_focusable() && is_enabled();
  return record;
}

Color ControlWidget::faded(Color color) const {
  // Scales the alpha already present rather than replacing it: 0.8 becomes 0.36 when disabled.
  return is_enabled() ? color : color.with_alpha(color.a * 0.45F);
}

void ControlWidget::draw_focus_ring(Scene& scene,
                                    const Affine& transform,
                                    const Theme& theme,
                                    const PaintContext& paint,
                                    const RoundedRect& shape) const {
  if (!focused || !paint.focus_visible) {
    return;
  }
  StrokeStyle ring = StrokeStyle::with_width(2.0);
  ring.join = LineJoin::Round;
  ring.cap = LineCap::Round;
  // A negative inset grows the shape by 3 units on each side, and the radius grows equally so the
  // ring stays parallel to the corners.
  scene.stroke(ring, transform, RoundedRect{shape.rect.inset(-3.0, -3.0), shape.radius + 3.0}, theme.colors.focus);
}

bool is_activation_key(const Event& event) {
  const auto* key = std::get_if<Event::KeyPress>(&event.value);
  // Auto-repeat is ignored, so holding the key down activates once.
  return key != nullptr && !key->repeat && (key->key == KeyCode::Enter || key->key == KeyCode::Space);
}

std::optional<bool> read_bool(const StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  if (!value || !*value || (*value)->scalar() == nullptr) {
    return std::nullopt;
  }
  return (*value)->scalar()->as_bool();
}

std::optional<double> read_number(const StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  if (!value || !*value || (*value)->scalar() == nullptr) {
    return std::nullopt;
  }
  const ScalarValue& scalar = *(*value)->scalar();
  // The order matters for integers: a value above the signed 64-bit maximum is only reached
  // through the unsigned case. Integers beyond 2^53 may be rounded when converted to double.
  if (auto f = scalar.as_f64()) {
    return *f;
  }
  if (auto i = scalar.as_int64()) {
    return static_cast<double>(*i);
  }
  if (auto u = scalar.as_uint64()) {
    return static_cast<double>(*u);
  }
  return std::nullopt;
}

std::optional<std::string> read_text(const StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  if (!value || !*value) {
    return std::nullopt;
  }
  // Text can be stored as a text object or as a plain string scalar. Once a text object is found
  // its content decides the result, and a failed read gives no value.
  if (auto text = (*value)->text_object()) {
    auto content = document.text(*text);
    return content ? std::optional<std::string>(std::move(*content)) : std::nullopt;
  }
  if (const auto* scalar = (*value)->scalar(); scalar != nullptr && scalar->as_str() != nullptr) {
    return *scalar->as_str();
  }
  return std::nullopt;
}

void write_text(StateDocument& document, std::string_view key, std::string_view text) {
  auto value = document.get(ObjId::root(), key);
  if (value && *value) {
    if (auto object = (*value)->text_object()) {
      auto length = document.length(*object);
      // Replacing the content from 0 to its full length keeps the existing text object in place.
      // If there is no such object, or the splice fails, the key is overwritten with a plain
      // string scalar below.
      if (length && document.splice_text(*object, 0, *length, text)) {
        return;
      }
    }
  }
  document.put(ObjId::root(), key, ScalarValue(text));
}

} // namespace kavo_ui
