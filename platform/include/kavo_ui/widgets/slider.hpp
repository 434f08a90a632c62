#pragma once
// A slider over the values 0 to 1: dragged with the pointer (a press on the
// track jumps there), stepped with the arrow keys (0.05), Page Up and Page
// Down (0.1), Home and End.
//
// Its value lives under a state key of the document or in a local state
// record, as for the toggle.
//
// A slider bound to a published action queues an invocation of it for each
// step of the keys and once per drag, with the value where the drag ended.

#include <kavo_ui/widgets/control.hpp>
#include <widget/action_emitter.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class Slider : public ControlWidget {
public:
  static constexpr const char* default_id = "slider";
  static constexpr double height = 24.0;
  static constexpr double preferred_width = 220.0;
  static constexpr double step = 0.05;
  static constexpr double page_step = 0.1;

  Slider(std::string name, std::string state_key);
  static Slider from_state(std::shared_ptr<LocalStateInner<double>> state);

  Slider& with_id(std::string_view id) &;
  Slider&& with_id(std::string_view id) && { return std::move(with_id(id)); }
  Slider& with_enabled(bool enabled) &;
  Slider&& with_enabled(bool enabled) && { return std::move(with_enabled(enabled)); }
  // Binds the control to a published action; replaces an earlier binding
  // and drops the invocations it still held.
  Slider& on_action(kavo_actions::ActionBinding<double> binding) &;
  Slider&& on_action(kavo_actions::ActionBinding<double> binding) && {
    return std::move(on_action(std::move(binding)));
  }

  double value() const { return current; }
  const std::optional<std::string>& state_key() const { return key; }
  // The bound action; none while unbound.
  const kavo_actions::ActionBinding<double>* action() const { return emitter ? &emitter->binding() : nullptr; }
  bool is_dragging() const { return capturing; }
  // Where the track runs and where the knob sits, in window coordinates.
  Rect track_rect() const;
  Point knob_center() const;
  // Moves the slider as the user does (clamped to 0..1); nothing while disabled.
  void set_by_user(double value);

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void sync(StateDocument& document, SyncContext& context) override;
  void set_interaction_environment(const InteractionEnvironment& environment) override;
  std::string_view type_name() const override { return "Slider"; }
  std::optional<std::string> id() const override { return widget_id.value_or(default_id); }
  std::optional<AccessibilityRecord> accessibility() const override;
  bool perform_action(const WidgetAction& action, InvocationContext context) override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;
  std::optional<std::string> presence_key() const override { return name; }
  bool wants_pointer_capture() const override { return capturing; }

private:
  Slider() = default;
  double value_at(double x) const;
  bool handle_key(const Event::KeyPress& key);

  std::optional<std::string> name;
  std::optional<std::string> key;
  std::shared_ptr<LocalStateInner<double>> state;
  std::uint64_t seen_generation = 0;
  std::optional<std::string> widget_id;
  std::optional<ActionEmitter<double>> emitter;
  double current = 0.0;
  std::optional<double> pending;
  // Held from a press on the slider until the button comes up.
  bool capturing = false;
  // The value moved during the drag in progress.
  bool drag_moved = false;
};

} // namespace kavo_ui
