/*
 * Reaches through SDL to the Xlib display and window beneath it, for the few things SDL does not
 * offer. Window lookups go through x_info, so off X11 they come back empty or false instead of
 * failing. The two event readers look at the raw X event inside an SDL_SYSWMEVENT, which SDL
 * queues only after survive_x_errors has switched that type on.
 */
#include "sdl_x11.hpp"

#include <logging/log.hpp>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <string>

namespace kavo_ui::sdl {

namespace {

std::optional<SDL_SysWMinfo> x_info(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version to learn which struct layout the caller was built with, so it must be
  // set before the query.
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

// Xlib ignores the returned value; returning at all is what keeps the process alive, since the
// default handler exits. A handler must not send X requests itself.
int on_x_error(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    return 0;
  }
  logging::warn_target("kavo_ui",
                       "kavo_ui::window",
                       "the X server refused a request",
                       {{"error", std::to_string(error->error_code)},
                        {"request", std::to_string(error->request_code) + "." + std::to_string(error->minor_code)}});
  return 0;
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
  // XClassHint takes mutable pointers, hence the copy; instance and class names are the same.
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

void survive_x_errors() {
  XSetErrorHandler(on_x_error);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool is_destruction_of(const SDL_Event& event, SDL_Window* window) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x_event = event.syswm.msg->msg.x11.event;
  auto info = x_info(window);
  return x_event.type == DestroyNotify && info && x_event.xdestroywindow.window == info->info.x11.window;
}

std::optional<std::uint32_t> x_input_time(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  const XEvent& x_event = event.syswm.msg->msg.x11.event;
  switch (x_event.type) {
  case ButtonPress:
  case ButtonRelease:
    // Xlib's Time is an unsigned long, but server time is 32-bit milliseconds that wrap after
    // about 49.7 days.
    return static_cast<std::uint32_t>(x_event.xbutton.time);
  case KeyPress:
  case KeyRelease:
    return static_cast<std::uint32_t>(x_event.xkey.time);
  case MotionNotify:
    return static_cast<std::uint32_t>(x_event.xmotion.time);
  case EnterNotify:
  case LeaveNotify:
    return static_cast<std::uint32_t>(x_event.xcrossing.time);
  default:
    return std::nullopt;
  }
}

void destroy_window(SDL_Window* window) {
  // Fetched first: the SDL window can't be queried once destroyed.
  Display* display = x_display(window);
  SDL_DestroyWindow(window);
  if (display != nullptr) {
    XSync(display, False);
  }
}

} // namespace kavo_ui::sdl
