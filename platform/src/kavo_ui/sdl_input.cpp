/*
 * Turns SDL events into the toolkit's own: translate picks a converter by event type, and yields
 * nothing for types it doesn't handle, key releases among them. Pointer positions are scaled to
 * physical pixels on the way. A key press is looked up in two constant tables, first the named
 * keys and then the keypad, before it counts as a plain character; its text is derived from that
 * same classification, so code and text agree. No state is kept between events.
 */
#include "sdl_input.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace kavo_ui::sdl {

namespace {

struct NamedKey {
  SDL_Keycode sdl;
  KeyCode key;
};

// Left, right and keypad variants share one code, so the side is lost here. A key listed here
// never reaches the keypad table, so Num Lock has no effect on it: keypad Enter is Enter either
// way.
constexpr std::array named_keys{
    NamedKey{SDLK_LALT, KeyCode::Alt},
    NamedKey{SDLK_RALT, KeyCode::Alt},
    NamedKey{SDLK_MODE, KeyCode::AltGraph},
    NamedKey{SDLK_CAPSLOCK, KeyCode::CapsLock},
    NamedKey{SDLK_LCTRL, KeyCode::Control},
    NamedKey{SDLK_RCTRL, KeyCode::Control},
    NamedKey{SDLK_NUMLOCKCLEAR, KeyCode::NumLock},
    NamedKey{SDLK_SCROLLLOCK, KeyCode::ScrollLock},
    NamedKey{SDLK_LSHIFT, KeyCode::Shift},
    NamedKey{SDLK_RSHIFT, KeyCode::Shift},
    NamedKey{SDLK_LGUI, KeyCode::Super},
    NamedKey{SDLK_RGUI, KeyCode::Super},
    NamedKey{SDLK_RETURN, KeyCode::Enter},
    NamedKey{SDLK_RETURN2, KeyCode::Enter},
    NamedKey{SDLK_KP_ENTER, KeyCode::Enter},
    NamedKey{SDLK_TAB, KeyCode::Tab},
    NamedKey{SDLK_KP_TAB, KeyCode::Tab},
    NamedKey{SDLK_SPACE, KeyCode::Space},
    NamedKey{SDLK_KP_SPACE, KeyCode::Space},
    NamedKey{SDLK_DOWN, KeyCode::ArrowDown},
    NamedKey{SDLK_LEFT, KeyCode::ArrowLeft},
    NamedKey{SDLK_RIGHT, KeyCode::ArrowRight},
    NamedKey{SDLK_UP, KeyCode::ArrowUp},
    NamedKey{SDLK_END, KeyCode::End},
    NamedKey{SDLK_HOME, KeyCode::Home},
    NamedKey{SDLK_PAGEDOWN, KeyCode::PageDown},
    NamedKey{SDLK_PAGEUP, KeyCode::PageUp},
    NamedKey{SDLK_BACKSPACE, KeyCode::Backspace},
    NamedKey{SDLK_KP_BACKSPACE, KeyCode::Backspace},
    NamedKey{SDLK_CLEAR, KeyCode::Clear},
    NamedKey{SDLK_KP_CLEAR, KeyCode::Clear},
    NamedKey{SDLK_COPY, KeyCode::Copy},
    NamedKey{SDLK_CRSEL, KeyCode::CrSel},
    NamedKey{SDLK_CUT, KeyCode::Cut},
    NamedKey{SDLK_DELETE, KeyCode::Delete},
    NamedKey{SDLK_EXSEL, KeyCode::ExSel},
    NamedKey{SDLK_INSERT, KeyCode::Insert},
    NamedKey{SDLK_PASTE, KeyCode::Paste},
    NamedKey{SDLK_UNDO, KeyCode::Undo},
    NamedKey{SDLK_AGAIN, KeyCode::Again},
    NamedKey{SDLK_CANCEL, KeyCode::Cancel},
    NamedKey{SDLK_APPLICATION, KeyCode::ContextMenu},
    NamedKey{SDLK_MENU, KeyCode::ContextMenu},
    NamedKey{SDLK_ESCAPE, KeyCode::Escape},
};

// Keypad keys type their character with Num Lock on; without it the digit
// keys are the navigation keys printed beside the digits.
struct KeypadKey {
  SDL_Keycode sdl;
  char character;
  KeyCode without_num_lock; // Character: the same character either way
};

constexpr std::array keypad_keys{
    KeypadKey{SDLK_KP_0, '0', KeyCode::Insert},
    KeypadKey{SDLK_KP_1, '1', KeyCode::End},
    KeypadKey{SDLK_KP_2, '2', KeyCode::ArrowDown},
    KeypadKey{SDLK_KP_3, '3', KeyCode::PageDown},
    KeypadKey{SDLK_KP_4, '4', KeyCode::ArrowLeft},
    KeypadKey{SDLK_KP_5, '5', KeyCode::Clear},
    KeypadKey{SDLK_KP_6, '6', KeyCode::ArrowRight},
    KeypadKey{SDLK_KP_7, '7', KeyCode::Home},
    KeypadKey{SDLK_KP_8, '8', KeyCode::ArrowUp},
    KeypadKey{SDLK_KP_9, '9', KeyCode::PageUp},
    KeypadKey{SDLK_KP_PERIOD, '.', KeyCode::Delete},
    KeypadKey{SDLK_KP_DIVIDE, '/', KeyCode::Character},
    KeypadKey{SDLK_KP_MULTIPLY, '*', KeyCode::Character},
    KeypadKey{SDLK_KP_MINUS, '-', KeyCode::Character},
    KeypadKey{SDLK_KP_PLUS, '+', KeyCode::Character},
    KeypadKey{SDLK_KP_EQUALS, '=', KeyCode::Character},
    KeypadKey{SDLK_KP_COMMA, ',', KeyCode::Character},
};

// Null when the key is not in the table; otherwise a pointer into the constant array, valid for
// the whole run.
const KeypadKey* keypad_key(SDL_Keycode key) {
  auto found = std::find_if(keypad_keys.begin(), keypad_keys.end(), [&](const KeypadKey& k) { return k.sdl == key; });
  return found == keypad_keys.end() ? nullptr : &*found;
}

bool num_lock(Uint16 modifiers) {
  return (modifiers & KMOD_NUM) != 0;
}

// SDL names a key that types a character by that character's code point.
bool is_character_key(SDL_Keycode key) {
  // SDL sets the scancode bit on keys that have no character, such as F1, and control codes lie
  // below 0x20. Delete is 0x7F, so it needs its own exclusion. The upper bound is the last Unicode
  // code point, which keeps utf8 within four bytes.
  return key >= 0x20 && key != SDLK_DELETE && (key & SDLK_SCANCODE_MASK) == 0 && key <= 0x10FFFF;
}

// The lead byte holds the top bits and the length, and the following bytes carry six bits apiece.
// For é, 0xE9: 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
std::string utf8(std::uint32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

PointerButton pointer_button(Uint8 button) {
  switch (button) {
  case SDL_BUTTON_LEFT:
    return PointerButton::Primary;
  case SDL_BUTTON_RIGHT:
    return PointerButton::Secondary;
  case SDL_BUTTON_MIDDLE:
    return PointerButton::Middle;
  // Side buttons all become Other and can't be told apart afterwards.
  default:
    return PointerButton::Other;
  }
}

Point physical(Sint32 x, Sint32 y, const InputScale& scale) {
  return Point{x * scale.pixel_ratio, y * scale.pixel_ratio};
}

std::optional<Event> window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    return Event{Event::WindowFocus{true}};
  case SDL_WINDOWEVENT_FOCUS_LOST:
    return Event{Event::WindowFocus{false}};
  case SDL_WINDOWEVENT_LEAVE: {
    // Leaving the window is reported as a move to NaN. Ordered comparisons with NaN are false, so
    // a bounds test built on them finds the pointer over nothing; (0, 0) would be a real place.
    double nan = std::numeric_limits<double>::quiet_NaN();
    return Event{Event::PointerMove{Point{nan, nan}}};
  }
  default:
    return std::nullopt;
  }
}

Event wheel_event(const SDL_MouseWheelEvent& wheel, const InputScale& scale) {
  // SDL counts upwards scrolling as positive; the toolkit counts towards the
  // end of the content.
  double sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
  // The distance grows with the UI scale, while the position uses the pixel ratio. One notch up in
  // the normal direction has preciseY 1 and gives a vertical delta of -notch.
  double notch = wheel_notch * scale.ui_scale;
  return Event{Event::Scroll{physical(wheel.mouseX, wheel.mouseY, scale),
                             sign * static_cast<double>(wheel.preciseX) * notch,
                             -sign * static_cast<double>(wheel.preciseY) * notch}};
}

} // namespace

// Either side's key sets the flag, since the SDL masks join left and right. KMOD_MODE and the lock
// keys are left out.
Modifiers modifiers_of(Uint16 modifiers) {
  return Modifiers{(modifiers & KMOD_SHIFT) != 0,
                   (modifiers & KMOD_CTRL) != 0,
                   (modifiers & KMOD_ALT) != 0,
                   (modifiers & KMOD_GUI) != 0};
}

KeyCode key_code(SDL_Keycode key, Uint16 modifiers) {
  // The named table must be searched first: Space is 0x20 and would otherwise pass as a character
  // key.
  auto named = std::find_if(named_keys.begin(), named_keys.end(), [&](const NamedKey& k) { return k.sdl == key; });
  if (named != named_keys.end()) {
    return named->key;
  }
  if (const KeypadKey* pad = keypad_key(key)) {
    // With Num Lock on, keypad 7 is Character; off, it is Home. Keypad plus is Character both
    // times.
    return num_lock(modifiers) ? KeyCode::Character : pad->without_num_lock;
  }
  return is_character_key(key) ? KeyCode::Character : KeyCode::Unidentified;
}

// Empty unless key_code says Character, so Space, Enter and keypad digits without Num Lock have no
// text here.
std::string key_text(SDL_Keycode key, Uint16 modifiers) {
  if (key_code(key, modifiers) != KeyCode::Character) {
    return {};
  }
  if (const KeypadKey* pad = keypad_key(key)) {
    return std::string(1, pad->character);
  }
  // SDL gives the unshifted character; letters at least follow Shift and
  // Caps Lock (the exact text of other keys comes as text input).
  bool upper = ((modifiers & KMOD_SHIFT) != 0) != ((modifiers & KMOD_CAPS) != 0);
  // Shift and Caps Lock together cancel out, so the letter stays lower case. Only a to z change:
  // with Shift alone, a becomes A, but 1 stays 1 and é stays é.
  if (upper && key >= 'a' && key <= 'z') {
    key = key - 'a' + 'A';
  }
  return utf8(static_cast<std::uint32_t>(key));
}

// With text input active, typing a letter can give both a KeyPress carrying its text and a
// TextInput, so a consumer that inserted both would type it twice.
std::optional<Event> translate(const SDL_Event& event, const InputScale& scale) {
  switch (event.type) {
  case SDL_MOUSEMOTION:
    return Event{Event::PointerMove{physical(event.motion.x, event.motion.y, scale)}};
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    return Event{Event::PointerButtonChange{pointer_button(event.button.button),
                                            event.type == SDL_MOUSEBUTTONDOWN,
                                            physical(event.button.x, event.button.y, scale)}};
  case SDL_MOUSEWHEEL:
    return wheel_event(event.wheel, scale);
  case SDL_KEYDOWN: {
    const SDL_Keysym& key = event.key.keysym;
    // Held keys keep arriving as presses, told apart by the repeat flag. Code, modifiers and text
    // all come from the modifier state stored in the event, not the keyboard's state now.
    return Event{Event::KeyPress{
        key_code(key.sym, key.mod), event.key.repeat != 0, modifiers_of(key.mod), key_text(key.sym, key.mod)}};
  }
  case SDL_TEXTINPUT:
    // The text is copied out of SDL's fixed buffer and may hold several characters.
    return Event{Event::TextInput{std::string(event.text.text)}};
  case SDL_WINDOWEVENT:
    return window_event(event.window);
  default:
    return std::nullopt;
  }
}

} // namespace kavo_ui::sdl
