#pragma once
// What the window asks of the X server directly. Kept apart: Xlib's macros
// (None, Bool, Status …) must not meet the toolkit's headers.

#include <SDL.h>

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

} // namespace kavo_ui::sdl
