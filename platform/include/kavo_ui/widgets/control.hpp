#pragma once
// What the interactive toolkit widgets share: their rectangle and layout
// node, focus, hover and press state, the enabled flag, the slot of the
// published action a control is bound to with that action's availability,
// the stored interaction environment, and the two places a control keeps its
// value (a key of the state document, or a shared local state record).

#include <kavo_ui/widgets/support.hpp>

#include <kavo_actions/action_binding.hpp>

#include <kavo_ui/color.hpp>
#include <kavo_ui/paint.hpp>
#include <kavo_ui/records.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/wake.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

namespace kavo_ui {

// Which published action a control is bound to (the resource and the action
// of its binding): its availability decides whether the control is enabled,
// and its address is the control's accessibility node.
struct ControlBinding {
  std::string resource_id;
  std::string action_id;
  friend bool operator==(const ControlBinding&, const ControlBinding&) = default;
};

// Reads and writes a local state record the way a wake cell does: a write
// asks the record's wake handle first and counts a generation.
template <class T> struct LocalState {
  static std::pair<T, std::uint64_t> read(const LocalStateInner<T>& inner) {
    std::shared_lock guard(inner.lock);
    return {inner.value, inner.generation};
  }

  static std::optional<std::uint64_t> write(LocalStateInner<T>& inner, T value) {
    if (!inner.wake.authorize_publication()) {
      return std::nullopt;
    }
    std::unique_lock guard(inner.lock);
    if (inner.generation == std::numeric_limits<std::uint64_t>::max()) {
      return std::nullopt;
    }
    inner.value = std::move(value);
    inner.generation += 1;
    return inner.generation;
  }
};

// The base of the controls. A control is focusable so the keyboard reaches
// it (Tab, Enter, Space); the frame loop gives focus on a primary press.
class ControlWidget : public Widget {
public:
  Rect get_rect() const override { return rect; }
  bool is_focusable() const override { return true; }
  void set_focus(bool focused) override;
  bool is_focused() const override { return focused; }
  // False while the enabled flag is clear; otherwise true unless the control
  // is bound to an action that is not available.
  bool is_enabled() const override;
  void refresh_control_action_availability(const AvailabilityContext& context) override;
  // The binding of the control's accessibility record, with the bound action.
  std::vector<ControlActionBinding> control_action_bindings() const override;
  bool needs_redraw() const override { return redraw; }
  void mark_drawn() override { redraw = false; }

  const std::optional<ControlBinding>& binding() const { return bound; }
  bool binding_available() const { return available; }
  void set_binding_available(bool on);
  bool enabled_flag() const { return enabled; }
  bool is_hovered() const { return hovered; }
  bool is_pressed() const { return pressed; }
  const InteractionEnvironment& interaction_environment() const { return environment; }

protected:
  ControlWidget() = default;

  // The interaction environment rule of the toggle, slider and text input:
  // the environment is stored and its lowest bit ends the press in progress.
  void store_environment(const InteractionEnvironment& environment_value, bool clears_press);
  // Takes the bound action's resource and action; the typed binding stays
  // with the control that knows its value type.
  template <class Binding> void bind(const Binding& binding) {
    bound = ControlBinding{binding.resource_id, binding.action_id};
    bound_spec = binding.spec;
    available = true;
    redraw = true;
  }
  void set_enabled_flag(bool on);
  void place(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y);
  // Hover from a pointer move, in logical pixels; answers whether it changed.
  bool track_hover(const Event& event, EventContext& context);
  // What a pointer button change did to the control's press.
  enum class PressStep { not_a_button, ignored, pressed, released, clicked };
  // Follows a primary press that starts inside the control (when it
  // `accepts` one) to its release, with the pointer captured in between; a
  // release inside the control is a click.
  PressStep follow_press(const Event& event, EventContext& context, bool accepts);
  // The accessibility record every control starts from: role, focus, and
  // the bound action's address.
  AccessibilityRecord base_record(std::uint8_t role) const;
  // The widget as the theme draws a disabled control: faded.
  Color faded(Color color) const;
  void draw_focus_ring(Scene& scene,
                       const Affine& transform,
                       const Theme& theme,
                       const PaintContext& paint,
                       const RoundedRect& shape) const;

  Rect rect;
  NodeId node;
  bool focused = false;
  bool hovered = false;
  // The primary button went down inside and has not come up yet.
  bool pressed = false;
  bool enabled = true;
  std::optional<ControlBinding> bound;
  // The action of the binding, as the control was bound to it.
  std::optional<kavo_actions::ActionSpec> bound_spec;
  bool available = true;
  InteractionEnvironment environment;
  bool redraw = true;
};

// Whether a key press activates a control: Enter or Space, not a repeat.
bool is_activation_key(const Event& event);

// The value of a key of the root map of a document, when it holds that kind.
std::optional<bool> read_bool(const StateDocument& document, std::string_view key);
std::optional<double> read_number(const StateDocument& document, std::string_view key);
// A string scalar or the text of a Text object.
std::optional<std::string> read_text(const StateDocument& document, std::string_view key);
// Writes the text at the key: spliced into a Text object when the key holds
// one, else as a string scalar.
void write_text(StateDocument& document, std::string_view key, std::string_view text);

} // namespace kavo_ui
