#pragma once
// A switch: on or off. A click, Enter or Space while focused, or the
// activation action flips it.
//
// Where its value lives: a toggle made with a state key shows the boolean
// under that key of the state document it syncs with and records the user's
// change there; a toggle made from a local state record reads and writes
// that record.
//
// A toggle bound to a published action also queues an invocation of it with
// each value the user gives it.

#include <kavo_ui/widgets/control.hpp>
#include <widget/action_emitter.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class Toggle : public ControlWidget {
public:
  static constexpr const char* default_id = "toggle";
  static constexpr double track_width = 40.0;
  static constexpr double track_height = 22.0;

  // `name` names the control (its presence key); `state_key` is the key of
  // its value in the state document.
  Toggle(std::string name, std::string state_key);
  static Toggle from_state(std::shared_ptr<LocalStateInner<bool>> state);

  Toggle& with_id(std::string_view id) &;
  Toggle&& with_id(std::string_view id) && { return std::move(with_id(id)); }
  Toggle& with_enabled(bool enabled) &;
  Toggle&& with_enabled(bool enabled) && { return std::move(with_enabled(enabled)); }
  // Binds the control to a published action; replaces an earlier binding
  // and drops the invocations it still held.
  Toggle& on_action(kavo_actions::ActionBinding<bool> binding) &;
  Toggle&& on_action(kavo_actions::ActionBinding<bool> binding) && { return std::move(on_action(std::move(binding))); }

  bool is_on() const { return on; }
  const std::optional<std::string>& state_key() const { return key; }
  // The bound action; none while unbound.
  const kavo_actions::ActionBinding<bool>* action() const { return emitter ? &emitter->binding() : nullptr; }
  // Flips the switch as the user does; nothing happens while disabled.
  void flip();

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void sync(StateDocument& document, SyncContext& context) override;
  void set_interaction_environment(const InteractionEnvironment& environment) override;
  std::string_view type_name() const override { return "Toggle"; }
  std::optional<std::string> id() const override { return widget_id.value_or(default_id); }
  std::optional<AccessibilityRecord> accessibility() const override;
  bool perform_action(const WidgetAction& action, InvocationContext context) override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;
  std::optional<std::string> presence_key() const override { return name; }

private:
  Toggle() = default;
  void set_value(bool value);

  std::optional<std::string> name;
  std::optional<std::string> key;
  std::shared_ptr<LocalStateInner<bool>> state;
  std::uint64_t seen_generation = 0;
  std::optional<std::string> widget_id;
  std::optional<ActionEmitter<bool>> emitter;
  bool on = false;
  // A change the user made that the state document has not received yet.
  std::optional<bool> pending;
};

} // namespace kavo_ui
