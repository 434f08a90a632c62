#pragma once
// Input events as the runtime hands them to widgets, and the context a widget
// answers through (handled, pointer capture, focus request).
//
// Positions are in physical pixels; a widget divides them by the context's
// scale factor to compare them with its rectangle (logical pixels). When the
// pointer leaves the window, the runtime sends a pointer move to a position
// whose coordinates are not numbers: it lies outside every rectangle, so
// hover ends the same way as for any move elsewhere.
//
// How events travel: the frame loop hands every event to the root's
// handle_event, and each container passes it on to its children. The loop
// names the widgets the event is for (the route): for pointer events the path
// from the root down to the widget under the pointer, or to the widget that
// holds the pointer capture; for keys and text the path to the focused
// widget. A container passes the event to the children the route reaches
// (EventContext::reaches). An event without a route (a test calling
// handle_event directly, a change of window focus) reaches every child.

#include <kavo_ui/clipboard.hpp>
#include <kavo_ui/fwd.hpp>
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/instant.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kavo_ui {

// Presses of the primary button make one double (or triple) click while each
// comes within this time of the one before and within this distance of it,
// in logical pixels.
inline constexpr std::chrono::milliseconds double_click_time{400};
inline constexpr double double_click_distance = 4.0;
// A person who gave no key, press, typed text or scroll for this long has
// paused: what they do next they aim anew.
inline constexpr std::chrono::milliseconds person_pause{1000};

enum class PointerButton : std::uint8_t {
  Primary = 0,
  Secondary = 1,
  Middle = 2,
  Other = 3,
};

// The toolkit's key codes: the named keys of the W3C UI Events key list, in
// that list's order, numbered from 0. A key that produces a character is
// Character, with the character in KeyPress::text.
enum class KeyCode : std::uint16_t {
  Alt = 0,
  AltGraph = 1,
  CapsLock = 2,
  Control = 3,
  Fn = 4,
  FnLock = 5,
  NumLock = 6,
  ScrollLock = 7,
  Shift = 8,
  Symbol = 9,
  SymbolLock = 10,
  Meta = 11,
  Hyper = 12,
  Super = 13,
  Enter = 14,
  Tab = 15,
  Space = 16,
  ArrowDown = 17,
  ArrowLeft = 18,
  ArrowRight = 19,
  ArrowUp = 20,
  End = 21,
  Home = 22,
  PageDown = 23,
  PageUp = 24,
  Backspace = 25,
  Clear = 26,
  Copy = 27,
  CrSel = 28,
  Cut = 29,
  Delete = 30,
  EraseEof = 31,
  ExSel = 32,
  Insert = 33,
  Paste = 34,
  Redo = 35,
  Undo = 36,
  Accept = 37,
  Again = 38,
  Attn = 39,
  Cancel = 40,
  ContextMenu = 41,
  Escape = 42,
  Character = 0xFFFE,
  Unidentified = 0xFFFF,
};

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Event {
  struct PointerMove {
    Point position;
    friend bool operator==(const PointerMove&, const PointerMove&) = default;
  };
  struct PointerButtonChange {
    PointerButton button = PointerButton::Primary;
    bool pressed = false;
    Point position;
    friend bool operator==(const PointerButtonChange&, const PointerButtonChange&) = default;
  };
  struct KeyPress {
    KeyCode key = KeyCode::Enter;
    // Sent again while the key is held down.
    bool repeat = false;
    Modifiers modifiers;
    // The character of a Character key (UTF-8); empty for named keys.
    std::string text;
    bool is_named() const { return key != KeyCode::Character && key != KeyCode::Unidentified; }
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
  };
  // Text typed or composed by an input method, to insert at the caret.
  struct TextInput {
    std::string text;
    friend bool operator==(const TextInput&, const TextInput&) = default;
  };
  // A wheel or touchpad scroll over `position`; a positive delta moves
  // towards the end of the content (down, right). Physical pixels.
  struct Scroll {
    Point position;
    double delta_x = 0.0;
    double delta_y = 0.0;
    friend bool operator==(const Scroll&, const Scroll&) = default;
  };
  // The window gained or lost the keyboard focus.
  struct WindowFocus {
    bool focused = false;
    friend bool operator==(const WindowFocus&, const WindowFocus&) = default;
  };

  using Value = std::variant<PointerMove, PointerButtonChange, KeyPress, TextInput, Scroll, WindowFocus>;

  Event() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): an event is its value.
  Event(Value value, std::optional<Instant> time = std::nullopt) : value(std::move(value)), time(time) {}

  Value value;
  // When the person made it, on the window's clock, where the surface knows;
  // none: when the frame that delivers it began. A press is judged by the
  // moment it was made, not by the frame that brings it: a busy frame may
  // deliver it long after.
  std::optional<Instant> time;

  // The pointer position of pointer and scroll events.
  std::optional<Point> position() const;

  friend bool operator==(const Event&, const Event&) = default;
};

inline std::optional<Point> Event::position() const {
  if (const auto* m = std::get_if<PointerMove>(&value)) {
    return m->position;
  }
  if (const auto* b = std::get_if<PointerButtonChange>(&value)) {
    return b->position;
  }
  if (const auto* s = std::get_if<Scroll>(&value)) {
    return s->position;
  }
  return std::nullopt;
}

class EventContext {
public:
  explicit EventContext(double scale_factor = 1.0) : scale(scale_factor) {}

  // Physical pixels per logical pixel.
  double scale_factor() const { return scale; }

  // Where a text field copies to and pastes from; none without a clipboard.
  void set_clipboard(Clipboard* to) { board = to; }
  Clipboard* clipboard() const { return board; }

  // When the event arrived, on the window's clock; none where no clock runs.
  void set_time(Instant at) { time = at; }
  std::optional<Instant> now() const { return time; }

  void set_handled() { handled = true; }
  bool is_handled() const { return handled; }

  // A control took a new value from this event (a switch flipped, an option
  // chosen): the person changed something that may want committing.
  void mark_changed() { changed = true; }
  bool is_changed() const { return changed; }

  // Asks that pointer events keep coming to this widget until the button is
  // released, even outside its rectangle.
  void request_pointer_capture() { capture_requested = true; }
  bool pointer_capture_requested() const { return capture_requested; }

  // Asks for the keyboard focus to move to the widget of this layout node.
  void request_focus(NodeId node) { focus_node = node; }
  std::optional<NodeId> focus_request() const { return focus_node; }

  // The widgets this event is for (set by the frame loop).
  void set_route(std::vector<const Widget*> widgets) { route = std::move(widgets); }
  bool is_routed() const { return route.has_value(); }
  // Whether a container passes the event to this child.
  bool reaches(const Widget* child) const {
    return !route || std::find(route->begin(), route->end(), child) != route->end();
  }

private:
  double scale;
  bool handled = false;
  bool changed = false;
  bool capture_requested = false;
  std::optional<NodeId> focus_node;
  std::optional<std::vector<const Widget*>> route;
  std::optional<Instant> time;
  Clipboard* board = nullptr;
};

} // namespace kavo_ui
