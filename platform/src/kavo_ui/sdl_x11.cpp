#include "sdl_x11.hpp"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <string_view>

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

std::optional<std::string> x_resources() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") {
    return std::nullopt;
  }
  // SDL keeps its connection to itself until a window exists: a short one of
  // our own to the same display reads the property.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (const char* resources = XResourceManagerString(display)) {
    text = resources;
  }
  XCloseDisplay(display);
  return text;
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
