#include <kavo_ui/widgets/button.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/screen_time.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kavo_ui {
namespace {

constexpr double button_pad_x = 16.0;
// The least room around the label of a button given a fixed size.
constexpr double fixed_pad_x = button_pad_x / 2;
constexpr double button_pad_y = 5.0;
constexpr double button_min_width = 64.0;
constexpr std::string_view control_invoke_kind = "kavo.ui.control.invoke";
constexpr std::string_view control_unavailable = "This control is not available right now.";
// Ended invocations nobody polled are not kept without limit.
constexpr std::size_t kept_failed_deeds = 16;

// A done deed's end, with what it said as the detail.
OperationCompleted completed_saying(std::string said) {
  OperationCompleted done;
  if (!said.empty()) {
    done.detail = OperationDetail{std::move(said)};
  }
  return done;
}

TextStyle label_style() {
  TextStyle style;
  style.size = Button::label_size;
  style.weight = FontWeight::Medium;
  return style;
}

// The payload names the button by its id as a JSON string.
bool names_button(std::string_view payload, const std::string& id) {
  auto parsed = nlohmann::json::parse(payload, nullptr, false);
  return !parsed.is_discarded() && parsed.is_string() && parsed.get<std::string>() == id;
}

} // namespace

Button::Button(std::string id, std::string label) : button_id(std::move(id)), caption(std::move(label)) {
}

Button::Button(std::string id, std::string label, std::optional<std::string> state_key)
    : button_id(std::move(id)), caption(std::move(label)), key(std::move(state_key)) {
}

Button& Button::with_tooltip(std::string_view text) & {
  tip = std::string(text);
  return *this;
}

Button& Button::with_accessible_name(std::string_view name) & {
  accessible_name = std::string(name);
  return *this;
}

Button& Button::with_enabled(bool on) & {
  set_enabled_flag(on);
  return *this;
}

Button& Button::with_size(double width, double h) & {
  if (std::isfinite(width) && std::isfinite(h) && width >= 0.0 && h >= 0.0) {
    fixed_size = Size{width, h};
    label_changed = true;
  }
  return *this;
}

Button& Button::with_labels(std::span<const std::string_view> labels) & {
  labels_of_place.assign(labels.begin(), labels.end());
  label_changed = true;
  return *this;
}

Button& Button::arms_after_shown(std::chrono::milliseconds on_screen) & {
  arming = on_screen;
  armed = false;
  arms_at.reset();
  redraw = true;
  return *this;
}

Button& Button::with_click_handler(std::function<void()> handler) & {
  if (!handler) {
    click_handler = nullptr;
    return *this;
  }
  click_handler = [handler = std::move(handler)]() -> DeedOutcome {
    handler();
    return {};
  };
  return *this;
}

Button& Button::with_deed(std::function<DeedOutcome()> deed) & {
  click_handler = std::move(deed);
  return *this;
}

Button& Button::on_action(kavo_actions::ActionBinding<void> binding) & {
  bind(binding);
  emitter.emplace(std::move(binding));
  return *this;
}

Button& Button::with_control_resource(kavo_actions::Resource control) & {
  resource = std::move(control);
  return *this;
}

void Button::press() {
  if (!is_enabled()) {
    return;
  }
  if (emitter) {
    // A refused invocation is dropped; the button has no place to show it.
    (void)emitter->emit();
    if (bound_to_own_control()) {
      // The handler runs when the queued invocation is carried out.
      if (key) {
        press_pending = true;
      }
      redraw = true;
      return;
    }
  }
  // A plain press has nowhere to report a failed deed.
  (void)activate();
}

DeedOutcome Button::activate() {
  if (key) {
    press_pending = true;
  }
  redraw = true;
  if (click_handler) {
    return click_handler();
  }
  return {};
}

bool Button::is_enabled() const {
  return ControlWidget::is_enabled() && (!arming || armed);
}

// The event's own time: input that comes with the frame that ends the wait
// is taken although that frame has not drawn the button yet.
void Button::catch_up_arming(std::optional<Instant> at) {
  if (arming && !armed && at && arms_at && *at >= *arms_at) {
    armed = true;
    redraw = true;
  }
}

// The time counts for the id and label together: "Add device" relabelled
// "Approve …" in its place is another button to the person.
std::string Button::screen_key() const {
  return button_id + '\n' + caption;
}

// Scrolled out of view it is not drawn, yet still on its page: its wait
// goes on from when it was first shown, also for a button built anew there.
void Button::keep_arming(const SyncContext& context) {
  if (!arming || context.screen_time == nullptr) {
    return;
  }
  ScreenTime& screen = *context.screen_time;
  if (auto since = screen.keep(screen_key())) {
    arms_at = since->after(*arming);
    const bool now_armed = context.now >= *arms_at;
    redraw = redraw || now_armed != armed;
    armed = now_armed;
    if (!armed) {
      screen.wake_at(*arms_at);
    }
  }
}

void Button::follow_arming(const PaintContext& paint) {
  if (!arming || paint.screen_time == nullptr) {
    return;
  }
  ScreenTime& screen = *paint.screen_time;
  arms_at = screen.shown_since(screen_key()).after(*arming);
  const bool now_armed = screen.now() >= *arms_at;
  if (!now_armed) {
    screen.wake_at(*arms_at);
  }
  armed = now_armed;
}

bool Button::bound_to_own_control() const {
  return emitter && resource && emitter->binding().resource_id == resource->id &&
         resource->find_action(emitter->binding().action_id) != nullptr;
}

// A fixed size is kept while the label fits in it; otherwise the button
// takes the size its label asks for, so a long label or a larger text size
// never runs past its edges.
Size Button::label_size_in(TextMeasurer& text) const {
  TextMetrics label = text.measure(caption, label_style());
  for (const auto& other : labels_of_place) {
    label.width = std::max(label.width, text.measure(other, label_style()).width);
  }
  double label_width = std::max(label.width + 2 * button_pad_x, button_min_width);
  double label_height = label.height + 2 * button_pad_y;
  if (fixed_size) {
    bool fits = fixed_size->width >= label.width + 2 * fixed_pad_x;
    return Size{fits ? fixed_size->width : label_width, std::max(fixed_size->height, label_height)};
  }
  return Size{label_width, std::max(height, label_height)};
}

NodeId Button::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  Size size = label_size_in(context.text());
  LayoutStyle style;
  style.width = Dimension::points(size.width);
  style.height = Dimension::points(size.height);
  style.flex_shrink = 0.0;
  node = leaf_node(tree, registry, *this, style);
  return node;
}

Size Button::measure(MeasureContext& context) {
  return label_size_in(context.text());
}

void Button::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  place(tree, node_id, origin_x, origin_y);
  label_changed = false;
}

void Button::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  follow_arming(paint);
  const Colors& c = theme.colors;
  Color fill = c.hover_surface;
  if (is_enabled() && pressed && hovered) {
    fill = c.border;
  } else if (is_enabled() && hovered) {
    fill = c.pressed_surface;
  }
  RoundedRect shape{rect, theme.corner_radius};
  scene.fill(transform, shape, faded(fill));
  scene.stroke(StrokeStyle::with_width(1.0),
               transform,
               RoundedRect{rect.inset(0.5, 0.5), theme.corner_radius - 0.5},
               faded(c.border));
  draw_focus_ring(scene, transform, theme, paint, shape);

  TextStyle style = label_style();
  TextMetrics metrics = text.measure(caption, style);
  double x = rect.x0 + std::max((rect.width() - metrics.width) / 2, fixed_pad_x);
  double y = rect.y0 + (rect.height() - metrics.height) / 2;
  double room = std::max(rect.x1 - x - fixed_pad_x, 0.0);
  if (metrics.width > room) {
    style.max_width = room;
  }
  text.set_transform(transform);
  text.draw_text(caption, style, faded(c.text_primary), Point{x, y});
}

// A press or key made while the button still waited is dropped, however
// late a busy frame delivers it: it never confirms when the wait ends.
bool Button::takes_input_made_at(std::optional<Instant> at) const {
  if (!at || !arming) {
    return is_enabled();
  }
  return ControlWidget::is_enabled() && arms_at && *at >= *arms_at;
}

void Button::handle_event(const Event& event, EventContext& context) {
  track_hover(event, context);
  catch_up_arming(context.now());
  const bool takes = takes_input_made_at(context.now());
  if (auto step = follow_press(event, context, takes); step != PressStep::not_a_button) {
    if (step == PressStep::clicked) {
      press();
    }
    return;
  }
  if (focused && is_activation_key(event)) {
    if (takes) {
      press();
    }
    context.set_handled();
  }
}

void Button::sync(StateDocument& document, SyncContext& context) {
  keep_arming(context);
  if (press_pending && key) {
    (void)document.put(ObjId::root(), *key, ScalarValue(true));
    context.request_follow_up();
  }
  press_pending = false;
}

void Button::set_interaction_environment(const InteractionEnvironment& value) {
  store_environment(value, true);
}

std::optional<CursorIcon> Button::cursor_icon_at(Point point) const {
  return rect.contains(point) ? std::optional<CursorIcon>(CursorIcon::Pointer) : std::nullopt;
}

std::optional<AccessibilityRecord> Button::accessibility() const {
  AccessibilityRecord record = base_record(accessibility_role::button);
  if (!bound) {
    record.with_id(button_id);
  }
  record.with_name(accessible_name.value_or(caption));
  if (tip) {
    record.with_description(*tip);
  }
  return record;
}

bool Button::perform_action(const WidgetAction& action, InvocationContext) {
  if (!action.is_activate() || !is_enabled()) {
    return false;
  }
  press();
  return true;
}

std::optional<kavo_actions::ControlInvocation> Button::take_control_invocation() {
  return emitter ? emitter->take() : std::nullopt;
}

std::vector<kavo_actions::Resource> Button::resources(const StateDocument&) const {
  if (!resource) {
    return {};
  }
  return {*resource};
}

bool Button::invokes_own_control(OperationClass operation_class,
                                 std::string_view kind,
                                 std::string_view payload) const {
  return operation_class != OperationClass::None && kind == control_invoke_kind && resource &&
         names_button(payload, button_id);
}

OperationOutcome Button::invoke_resource_operation_v2(OperationClass operation_class,
                                                      std::string_view kind,
                                                      std::string_view payload,
                                                      OperationExtra extra) {
  if (!invokes_own_control(operation_class, kind, payload)) {
    return Widget::invoke_resource_operation_v2(operation_class, kind, payload, extra);
  }
  if (!is_enabled()) {
    return OperationOutcome::rejected(std::string(control_unavailable));
  }
  auto done = activate();
  if (!done) {
    return OperationOutcome::rejected(std::move(done.error()));
  }
  return OperationOutcome::completed(completed_saying(std::move(*done)));
}

// Without a way to end failed at once, a failed deed is accepted and its end
// handed to the first poll.
StartOutcome Button::start_resource_operation(OperationTicket ticket,
                                              OperationClass operation_class,
                                              std::string_view kind,
                                              std::string_view payload,
                                              OperationExtra extra) {
  if (!invokes_own_control(operation_class, kind, payload)) {
    return Widget::start_resource_operation(ticket, operation_class, kind, payload, extra);
  }
  if (!is_enabled()) {
    return StartOutcome::rejected(std::string(control_unavailable));
  }
  auto done = activate();
  if (done) {
    return StartOutcome::completed(completed_saying(std::move(*done)));
  }
  if (failed_deeds.size() == kept_failed_deeds) {
    failed_deeds.erase(failed_deeds.begin());
  }
  failed_deeds.push_back(CompletionRecord{
      ticket,
      CompletionRecord::Failed{std::string(control_deed_failure_code), std::move(done.error()), std::nullopt, 0}});
  return StartOutcome::accepted();
}

std::optional<CompletionRecord> Button::poll_resource_operation(OperationTicket ticket, bool, OperationExtra) {
  auto ended = std::ranges::find(failed_deeds, ticket, &CompletionRecord::ticket);
  if (ended == failed_deeds.end()) {
    return std::nullopt;
  }
  CompletionRecord record = std::move(*ended);
  failed_deeds.erase(ended);
  return record;
}

void Button::mark_drawn() {
  redraw = false;
  label_changed = false;
}

} // namespace kavo_ui
