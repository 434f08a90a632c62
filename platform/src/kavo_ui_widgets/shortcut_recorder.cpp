/*
 * Lets the user choose a keyboard shortcut by pressing it and shows the result as a row of key
 * caps. A click, an activation key or an activate action starts recording; the next accepted chord
 * goes into current for display and into pending for storage. The following sync writes pending to
 * the state document under key, while later syncs bring outside changes back into current. The
 * chord is kept as one text, which chord_text builds and chord_parts splits again for measuring
 * and drawing.
 */
#include <kavo_ui/widgets/shortcut_recorder.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

namespace kavo_ui {
namespace {

constexpr double recorder_text_size = 12.0;
constexpr double recorder_pad_x = 10.0;
constexpr double cap_pad = 6.0;
constexpr double cap_gap = 4.0;
constexpr double recorder_min_width = 132.0;
constexpr std::string_view recording_prompt = "Press a shortcut\u2026";
constexpr std::string_view not_set = "Not set";

// These spellings become part of the stored chord text, so changing one also changes what newly
// recorded shortcuts look like in the document. A key without an entry gives nullopt, which
// chord_text passes on as "no chord yet".
std::optional<std::string_view> named_key(KeyCode code) {
  switch (code) {
  case KeyCode::Enter:
    return "Enter";
  case KeyCode::Tab:
    return "Tab";
  case KeyCode::Space:
    return "Space";
  case KeyCode::ArrowDown:
    return "Down";
  case KeyCode::ArrowLeft:
    return "Left";
  case KeyCode::ArrowRight:
    return "Right";
  case KeyCode::ArrowUp:
    return "Up";
  case KeyCode::End:
    return "End";
  case KeyCode::Home:
    return "Home";
  case KeyCode::PageDown:
    return "PageDown";
  case KeyCode::PageUp:
    return "PageUp";
  case KeyCode::Backspace:
    return "Backspace";
  case KeyCode::Delete:
    return "Delete";
  case KeyCode::Insert:
    return "Insert";
  case KeyCode::Escape:
    return "Escape";
  default:
    return std::nullopt;
  }
}

// Splits at each separator and drops empty pieces, so an empty chord has no parts. For "Ctrl++"
// the plus at 4 ends "Ctrl"; the next search starts at 5, finds a plus right there, looks on from
// 6, finds none and keeps "+" as the last part.
std::vector<std::string> chord_parts(std::string_view chord) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= chord.size()) {
    std::size_t plus = chord.find('+', start);
    // A "+" right after a separator is the key itself ("Ctrl++").
    if (plus == start && plus != std::string_view::npos) {
      plus = chord.find('+', start + 1);
    }
    std::size_t end = plus == std::string_view::npos ? chord.size() : plus;
    if (end > start) {
      parts.emplace_back(chord.substr(start, end - start));
    }
    if (plus == std::string_view::npos) {
      break;
    }
    start = plus + 1;
  }
  return parts;
}

TextStyle cap_style() {
  TextStyle style;
  style.size = recorder_text_size;
  style.weight = FontWeight::Medium;
  return style;
}

} // namespace

// Turns a key press into chord text, or nullopt when the press has no usable key. Control and
// Shift held with "k" give "Ctrl+Shift+K".
std::optional<std::string> chord_text(const Event::KeyPress& key_press) {
  std::string key_name;
  if (key_press.key == KeyCode::Character) {
    if (key_press.text.empty()) {
      return std::nullopt;
    }
    key_name = key_press.text;
    // Only one-byte text is upper-cased; a longer UTF-8 sequence stays as it is, since changing
    // single bytes would corrupt it. The unsigned char cast keeps toupper's argument in its valid
    // range.
    if (key_name.size() == 1) {
      key_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key_name[0])));
    }
  } else if (auto name = named_key(key_press.key)) {
    key_name = *name;
  } else {
    return std::nullopt;
  }
  std::string text;
  const Modifiers& m = key_press.modifiers;
  // The fixed order gives the same combination the same text, whichever modifier went down first.
  for (auto [held, label] : {std::pair{m.super, "Super+"},
                             std::pair{m.control, "Ctrl+"},
                             std::pair{m.alt, "Alt+"},
                             std::pair{m.shift, "Shift+"}}) {
    if (held) {
      text += label;
    }
  }
  return text + key_name;
}

ShortcutRecorder::ShortcutRecorder(std::string id,
                                   std::string edit_key,
                                   std::string current_chord,
                                   std::string default_chord)
    : recorder_id(std::move(id)), key(std::move(edit_key)), current(std::move(current_chord)),
      fallback(std::move(default_chord)) {
}

void ShortcutRecorder::start_recording() {
  recording = true;
  redraw = true;
}

// Losing focus abandons the recording and leaves current and pending untouched, so the previous
// shortcut stays.
void ShortcutRecorder::set_focus(bool on) {
  ControlWidget::set_focus(on);
  if (!on && recording) {
    recording = false;
    redraw = true;
  }
}

bool ShortcutRecorder::perform_action(const WidgetAction& action, InvocationContext) {
  if (!action.is_activate()) {
    return false;
  }
  start_recording();
  return true;
}

// A code of 0 marks the shortcut as unavailable: draw then mutes the cap labels and tooltip
// explains the state.
void ShortcutRecorder::propagate_code(std::uint8_t code) {
  stored_code = code;
  unavailable = code == 0;
  redraw = true;
}

void ShortcutRecorder::set_interaction_environment(const InteractionEnvironment& value) {
  store_environment(value, false);
}

std::optional<std::string> ShortcutRecorder::tooltip() const {
  return unavailable ? std::optional<std::string>(unavailable_tooltip) : std::nullopt;
}

std::optional<CursorIcon> ShortcutRecorder::cursor_icon_at(Point point) const {
  return rect.contains(point) ? std::optional<CursorIcon>(CursorIcon::Pointer) : std::nullopt;
}

// While recording: Escape stops, a modifier alone waits for the key, a key
// without Ctrl, Alt or Super is no shortcut (Tab still moves the focus on).
bool ShortcutRecorder::record_key(const Event::KeyPress& key_press) {
  const Modifiers& m = key_press.modifiers;
  bool has_modifier = m.control || m.alt || m.super;
  // Shift does not count as a modifier here, so Shift with a letter is swallowed and recording
  // goes on. Escape cancels only without Ctrl, Alt or Super; Ctrl+Escape is recorded as a chord.
  if (!has_modifier) {
    if (key_press.key == KeyCode::Escape) {
      recording = false;
      redraw = true;
      return true;
    }
    // False leaves Tab unhandled by this widget; other keys are consumed so that they trigger
    // nothing else while recording.
    return key_press.key != KeyCode::Tab;
  }
  auto text = chord_text(key_press);
  // A modifier is held but no nameable key has arrived yet, so the press is consumed and recording
  // continues.
  if (!text) {
    return true;
  }
  // current updates the display at once; pending holds the same text until sync has a document to
  // write it to.
  current = *text;
  pending = *text;
  recording = false;
  redraw = true;
  return true;
}

void ShortcutRecorder::handle_event(const Event& event, EventContext& context) {
  track_hover(event, context);
  // Any event that follow_press recognises as part of a button press ends here, and only a
  // completed click starts recording.
  if (auto step = follow_press(event, context, true); step != PressStep::not_a_button) {
    if (step == PressStep::clicked) {
      start_recording();
    }
    return;
  }
  const auto* key_press = std::get_if<Event::KeyPress>(&event.value);
  if (!focused || key_press == nullptr) {
    return;
  }
  // Recording is checked before the activation key, so a key that would start recording is treated
  // as input while one is already running.
  if (recording) {
    if (record_key(*key_press)) {
      context.set_handled();
    }
  } else if (is_activation_key(event)) {
    start_recording();
    context.set_handled();
  }
}

void ShortcutRecorder::sync(StateDocument& document, SyncContext& context) {
  // The write comes before the read and returns, otherwise the older stored chord would replace
  // the one just recorded.
  if (pending) {
    (void)document.put(ObjId::root(), key, ScalarValue(*pending));
    pending.reset();
    context.request_follow_up();
    return;
  }
  if (auto stored = read_text(document, key); stored && *stored != current) {
    current = std::move(*stored);
    redraw = true;
  }
}

NodeId ShortcutRecorder::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  // Sums the caps as draw places them, including one gap after the last. Labels 30 and 10 wide
  // give 46 + 26, plus 20 of outer padding: 92, which the minimum raises to 132.
  double width = 0.0;
  for (const auto& part : chord_parts(current)) {
    width += context.text().measure(part, cap_style()).width + 2 * cap_pad + cap_gap;
  }
  // The prompt is always included, so starting to record needs no wider control.
  width = std::max({width + 2 * recorder_pad_x,
                    context.text().measure(recording_prompt, cap_style()).width + 2 * recorder_pad_x,
                    recorder_min_width});
  LayoutStyle style;
  style.width = Dimension::points(width);
  style.height = Dimension::points(height);
  style.flex_shrink = 0.0;
  node = leaf_node(tree, registry, *this, style);
  return node;
}

void ShortcutRecorder::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  place(tree, node_id, origin_x, origin_y);
}

void ShortcutRecorder::draw(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  const Colors& c = theme.colors;
  RoundedRect shape{rect, theme.corner_radius};
  scene.fill(transform, shape, hovered ? c.pressed_surface : c.hover_surface);
  // The outline is inset by half its width, 1.0 of 2.0 or 0.5 of 1.0, so the stroke stays inside
  // rect.
  scene.stroke(StrokeStyle::with_width(recording ? 2.0 : 1.0),
               transform,
               RoundedRect{rect.inset(recording ? 1.0 : 0.5, recording ? 1.0 : 0.5), theme.corner_radius - 0.5},
               recording ? c.accent : c.border);
  // While recording, the thicker accent outline takes the place of the focus ring.
  if (!recording) {
    draw_focus_ring(scene, transform, theme, paint, shape);
  }
  text.set_transform(transform);
  TextStyle style = cap_style();
  double line = text.line_height(recorder_text_size);
  double y = rect.y0 + (rect.height() - line) / 2;
  Color ink = unavailable ? c.text_muted : c.text_primary;
  // The old chord is hidden during recording, though current still holds it and it reappears after
  // a cancel.
  if (recording || current.empty()) {
    text.draw_text(recording ? recording_prompt : not_set, style, c.text_muted, Point{rect.x0 + recorder_pad_x, y});
    return;
  }
  double x = rect.x0 + recorder_pad_x;
  for (const auto& part : chord_parts(current)) {
    // Must use the same style, padding and gap as build_layout, or the caps no longer fit the
    // measured width.
    double width = text.measure(part, style).width + 2 * cap_pad;
    Rect cap{x, y - 2.0, x + width, y + line + 2.0};
    scene.fill(transform, RoundedRect{cap, 4.0}, c.surface);
    scene.stroke(StrokeStyle::with_width(1.0), transform, RoundedRect{cap.inset(0.5, 0.5), 3.5}, c.border);
    text.draw_text(part, style, ink, Point{x + cap_pad, y});
    x += width + cap_gap;
  }
}

std::optional<AccessibilityRecord> ShortcutRecorder::accessibility() const {
  AccessibilityRecord record = base_record(accessibility_role::button);
  record.with_id(recorder_id);
  record.with_name(current.empty() ? std::string(not_set) : current);
  if (!fallback.empty()) {
    record.with_description("Default: " + fallback);
  }
  // The name keeps showing the chord while the value switches to the prompt, which is how
  // assistive tools learn that recording is on.
  record.with_value(recording ? std::string(recording_prompt) : current);
  return record;
}

} // namespace kavo_ui
