#pragma once
// Input events as the runtime hands them to widgets, and the context a widget
// answers through (handled, pointer capture).

#include <kavo_ui/geometry.hpp>

#include <cstdint>
#include <string>
#include <variant>

namespace kavo_ui {

enum class PointerButton : std::uint8_t {
  Primary = 0,
  Secondary = 1,
  Middle = 2,
  Other = 3,
};

// The toolkit's key codes; values not named here are carried unchanged.
enum class KeyCode : std::uint16_t {
  Enter = 14,
  Space = 16,
};

struct Event {
  // Positions are in physical pixels; widgets divide by the scale factor.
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
    bool repeat = false;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
  };
  struct TextInput {
    std::string text;
    friend bool operator==(const TextInput&, const TextInput&) = default;
  };

  std::variant<PointerMove, PointerButtonChange, KeyPress, TextInput> value;

  friend bool operator==(const Event&, const Event&) = default;
};

class EventContext {
public:
  explicit EventContext(double scale_factor = 1.0) : scale(scale_factor) {}

  // Physical pixels per logical pixel.
  double scale_factor() const { return scale; }

  void set_handled() { handled = true; }
  bool is_handled() const { return handled; }

  // Asks that pointer events keep coming to this widget until the button is
  // released, even outside its rectangle.
  void request_pointer_capture() { capture_requested = true; }
  bool pointer_capture_requested() const { return capture_requested; }

private:
  double scale;
  bool handled = false;
  bool capture_requested = false;
};

} // namespace kavo_ui
