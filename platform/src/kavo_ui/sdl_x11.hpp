#pragma once
// What the window asks of the X server directly. Kept apart: Xlib's macros
// (None, Bool, Status …) must not meet the toolkit's headers.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kavo_ui::sdl {

// The X server's resource string (the RESOURCE_MANAGER property, where
// Xft.dpi lives) as the window's connection read it when it opened; none when
// the window is not on X11 or the server has none.
std::optional<std::string> x_resources(SDL_Window* window);

// Sets the window's class (WM_CLASS) to the application id; false when the
// window is not on X11.
bool set_x_class(SDL_Window* window, const std::string& app_id);

// The descriptor of the window's connection to the X server; none when the
// window is not on X11.
std::optional<int> x_connection(SDL_Window* window);

// From now on an X error no longer ends the process: a window destroyed by
// another client makes every request on it fail until the news of its end
// arrives. Errors about a window that is gone pass silently; others are
// logged. SDL's events carry the X events (for is_destruction_of).
void survive_x_errors();

// Whether an SDL_SYSWMEVENT tells that another client destroyed the window.
bool is_destruction_of(const SDL_Event& event, SDL_Window* window);

// The X server's time of the input event an SDL_SYSWMEVENT carries (a
// button, a key, a pointer motion or crossing): SDL hands it on before the
// events it makes of it. None for any other event.
std::optional<std::uint32_t> x_input_time(const SDL_Event& event);

// Destroys the window and waits for the server's answer, so the errors of a
// window that was already gone arrive while they still pass silently.
void destroy_window(SDL_Window* window);

} // namespace kavo_ui::sdl
