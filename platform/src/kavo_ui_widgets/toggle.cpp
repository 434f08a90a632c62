/*
 * Keeps an on/off switch in step with a shared local state or a document key, and draws it.
 * Presses, activation keys and accessibility actions end in set_value, which changes the shown
 * value at once, emits the bound action on a real change, and then writes the local state or parks
 * the value in `pending`. The sync method carries the parked value into the document, or takes
 * over a value changed elsewhere. A local state takes precedence: while one is set, the key is not
 * consulted.
 */
#include <kavo_ui/widgets/toggle.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

namespace kavo_ui {
namespace {

constexpr double knob_inset = 3.0;

} // namespace

Toggle::Toggle(std::string control_name, std::string state_key)
    : name(std::move(control_name)), key(std::move(state_key)) {
}

Toggle Toggle::from_state(std::shared_ptr<LocalStateInner<bool>> local) {
  Toggle toggle;
  // A null state is accepted and leaves the toggle at its defaults. The generation is stored with
  // the value so that the first sync does not take the same value for a change from elsewhere.
  if (local) {
    auto [value, generation] = LocalState<bool>::read(*local);
    toggle.on = value;
    toggle.seen_generation = generation;
  }
  toggle.state = std::move(local);
  return toggle;
}

Toggle& Toggle::with_id(std::string_view id) & {
  widget_id = std::string(id);
  return *this;
}

Toggle& Toggle::with_enabled(bool on_flag) & {
  set_enabled_flag(on_flag);
  return *this;
}

Toggle& Toggle::on_action(kavo_actions::ActionBinding<bool> binding) & {
  // The base binding must come first, because the next line moves the binding into the emitter.
  bind(binding);
  emitter.emplace(std::move(binding));
  return *this;
}

void Toggle::flip() {
  // This check belongs to flip alone. Code that calls set_value directly must test for a disabled
  // control itself, as perform_action does.
  if (is_enabled()) {
    set_value(!on);
  }
}

void Toggle::set_value(bool value) {
  const bool changed = value != on;
  on = value;
  redraw = true;
  // Setting the value it already has emits nothing, though the store below is still written.
  if (changed && emitter) {
    // A refused invocation is dropped; the pane's gate keeps the live value.
    (void)emitter->emit(value);
  }
  if (state) {
    // Remembering the generation of its own write keeps the next sync from reading that write back
    // as news.
    if (auto generation = LocalState<bool>::write(*state, value)) {
      seen_generation = *generation;
    }
  } else if (key) {
    pending = value;
  }
}

NodeId Toggle::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.width = Dimension::points(track_width);
  style.height = Dimension::points(track_height);
  style.flex_shrink = 0.0;
  node = leaf_node(tree, registry, *this, style);
  return node;
}

void Toggle::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  place(tree, node_id, origin_x, origin_y);
}

void Toggle::draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PaintContext& paint) {
  const Colors& c = theme.colors;
  RoundedRect track{rect, rect.height() / 2};
  Color fill = on ? c.accent : c.pressed_surface;
  if (hovered && is_enabled() && !on) {
    fill = c.border;
  }
  scene.fill(transform, track, faded(fill));
  if (!on) {
    // The half-unit inset keeps the one-unit outline inside the track, and the corner radius
    // shrinks by the same half to stay parallel.
    scene.stroke(StrokeStyle::with_width(1.0),
                 transform,
                 RoundedRect{rect.inset(0.5, 0.5), track.radius - 0.5},
                 faded(c.border));
  }
  // For a track 24 high the radius is 12 - 3 = 9, so the knob's centre lies 12 from the left edge
  // when off and 12 from the right edge when on.
  double radius = rect.height() / 2 - knob_inset;
  double cx = on ? rect.x1 - knob_inset - radius : rect.x0 + knob_inset + radius;
  Color knob = on ? c.on_accent(4.5) : c.text_secondary;
  scene.fill(transform, Circle{Point{cx, (rect.y0 + rect.y1) / 2}, radius}, faded(knob));
  draw_focus_ring(scene, transform, theme, paint, track);
}

void Toggle::handle_event(const Event& event, EventContext& context) {
  track_hover(event, context);
  const bool before = on;
  if (auto step = follow_press(event, context, is_enabled()); step != PressStep::not_a_button) {
    if (step == PressStep::clicked) {
      flip();
    }
  } else if (focused && is_activation_key(event)) {
    flip();
    context.set_handled();
  }
  // Comparing values, not clicks, means a press on a disabled toggle reports no change.
  if (on != before) {
    context.mark_changed();
  }
}

void Toggle::sync(StateDocument& document, SyncContext& context) {
  if (state) {
    auto [value, generation] = LocalState<bool>::read(*state);
    if (generation != seen_generation) {
      seen_generation = generation;
      on = value;
      redraw = true;
    }
    return;
  }
  if (!key) {
    return;
  }
  // The pending value goes first and returns early. Otherwise the older stored value would be read
  // below and undo what the user just set.
  if (pending) {
    (void)document.put(ObjId::root(), *key, ScalarValue(*pending));
    pending.reset();
    context.request_follow_up();
    return;
  }
  if (auto stored = read_bool(document, *key); stored && *stored != on) {
    on = *stored;
    redraw = true;
  }
}

void Toggle::set_interaction_environment(const InteractionEnvironment& value) {
  store_environment(value, true);
}

std::optional<AccessibilityRecord> Toggle::accessibility() const {
  AccessibilityRecord record = base_record(accessibility_role::switch_control);
  if (!bound) {
    record.with_id(*id());
  }
  if (name) {
    record.with_name(*name);
  }
  record.with_value(on ? "on" : "off");
  record.selected = on;
  return record;
}

std::optional<kavo_actions::ControlInvocation> Toggle::take_control_invocation() {
  return emitter ? emitter->take() : std::nullopt;
}

bool Toggle::perform_action(const WidgetAction& action, InvocationContext) {
  if (!is_enabled()) {
    return false;
  }
  if (action.is_activate()) {
    flip();
    return true;
  }
  // Only these four exact spellings are accepted; other text changes nothing and returns false.
  if (const auto* set = std::get_if<WidgetAction::SetValue>(&action.value)) {
    if (set->text == "true" || set->text == "on") {
      set_value(true);
      return true;
    }
    if (set->text == "false" || set->text == "off") {
      set_value(false);
      return true;
    }
  }
  return false;
}

} // namespace kavo_ui
