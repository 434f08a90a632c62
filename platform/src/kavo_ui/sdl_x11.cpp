#include "sdl_x11.hpp"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace kavo_ui::sdl {

namespace {

std::optional<SDL_SysWMinfo> x_info(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return info;
}

Display* x_display(SDL_Window* window) {
  auto info = x_info(window);
  return info ? info->info.x11.display : nullptr;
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

bool set_x_class(SDL_Window* window, const std::string& app_id) {
  auto info = x_info(window);
  if (!info) {
    return false;
  }
  std::string name = app_id;
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(info->info.x11.display, info->info.x11.window, &hint);
  XFlush(info->info.x11.display);
  return true;
}

std::optional<int> x_connection(SDL_Window* window) {
  Display* display = x_display(window);
  if (display == nullptr) {
    return std::nullopt;
  }
  return ConnectionNumber(display);
}

} // namespace kavo_ui::sdl
