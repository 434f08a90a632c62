#include "sdl_x11.hpp"

#include <SDL_syswm.h>

namespace kavo_ui::sdl {

namespace {

Display* x_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

} // namespace

std::optional<std::string> x_resources(SDL_Window* window) {
  Display* display = x_display(window);
  const char* resources = display != nullptr ? XResourceManagerString(display) : nullptr;
  if (resources == nullptr) {
    return std::nullopt;
  }
  return std::string(resources);
}

std::optional<int> x_connection(SDL_Window* window) {
  Display* display = x_display(window);
  if (display == nullptr) {
    return std::nullopt;
  }
  return ConnectionNumber(display);
}

} // namespace kavo_ui::sdl
