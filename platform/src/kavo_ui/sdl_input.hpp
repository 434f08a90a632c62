#pragma once
// SDL's input events as the frame loop's events.

#include <kavo_ui/event.hpp>

#include <SDL.h>

#include <optional>
#include <string>

namespace kavo_ui::sdl {

struct InputScale {
  // Physical pixels per SDL window coordinate (1 on X11).
  double pixel_ratio = 1.0;
  // Physical pixels per logical pixel.
  double ui_scale = 1.0;
};

// Logical pixels one wheel notch scrolls.
inline constexpr double wheel_notch = 48.0;

// The event an SDL event stands for, if any: pointer, wheel, key, text,
// window focus and the pointer leaving the window.
std::optional<Event> translate(const SDL_Event& event, const InputScale& scale);

// The toolkit's key for an SDL key with the modifier state of its press.
KeyCode key_code(SDL_Keycode key, Uint16 modifiers);
Modifiers modifiers_of(Uint16 modifiers);
// The character a Character key stands for (UTF-8); empty for other keys.
std::string key_text(SDL_Keycode key, Uint16 modifiers);

} // namespace kavo_ui::sdl
