#pragma once
// Records a keyboard shortcut. Activating it (a click, Enter or Space while
// focused, or the activation action) starts recording; the next key pressed
// with at least one of Ctrl, Alt and Super becomes the chord, recorded as
// its text under the edit key ("Super+Shift+T", "Ctrl+Alt+Delete"). Escape
// ends recording without a change, and so does losing focus. The recorder
// shows the chord under the edit key of the state document it syncs with.

#include <kavo_ui/widgets/control.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class ShortcutRecorder : public ControlWidget {
public:
  static constexpr const char* unavailable_tooltip = "Shortcut unavailable";
  static constexpr double height = 32.0;

  ShortcutRecorder(std::string id, std::string edit_key, std::string current, std::string default_chord);

  bool is_recording() const { return recording; }
  const std::string& chord() const { return current; }
  const std::string& default_chord() const { return fallback; }
  const std::string& edit_key() const { return key; }
  bool is_unavailable() const { return unavailable; }
  std::optional<std::uint8_t> code() const { return stored_code; }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void sync(StateDocument& document, SyncContext& context) override;
  std::string_view type_name() const override { return "ShortcutRecorder"; }
  std::optional<std::string> id() const override { return recorder_id; }
  std::optional<CursorIcon> cursor_icon_at(Point point) const override;
  std::optional<std::string> tooltip() const override;
  void set_focus(bool focused) override;
  bool is_enabled() const override { return true; }
  std::optional<AccessibilityRecord> accessibility() const override;
  // The activation action starts recording; every other action is refused.
  bool perform_action(const WidgetAction& action, InvocationContext context) override;
  // Stores the code; a code of 0 marks the shortcut unavailable.
  void propagate_code(std::uint8_t code) override;
  void set_interaction_environment(const InteractionEnvironment& environment) override;

private:
  void start_recording();
  bool record_key(const Event::KeyPress& key);

  std::string recorder_id;
  std::string key;
  std::string current;
  std::string fallback;
  bool recording = false;
  std::optional<std::string> pending;
  std::optional<std::uint8_t> stored_code;
  bool unavailable = false;
};

// The text of a chord: the held modifiers (Super, Ctrl, Alt, Shift, in that
// order) and the key, joined by "+"; none for a key that names no chord
// (a modifier alone, an unidentified key).
std::optional<std::string> chord_text(const Event::KeyPress& key);

} // namespace kavo_ui
