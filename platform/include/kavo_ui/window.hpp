#pragma once
// The window a launch shows its frames in, when the process has a display: an
// SDL2 window drawn through SDL's software framebuffer (XShm on X11, never
// OpenGL), each frame rendered by the Cairo renderer.
//
// Sizes and scale:
// - The window opens at the requested logical size times the UI scale, kept
//   inside the display's usable area, centred in that area (so that it is
//   whole on screen even without a window manager), and is resizable; a
//   resize reaches the frame loop as `SurfaceInput::resized`, and the next
//   frame lays out again.
// - The UI scale (physical pixels per logical pixel) is KAVO_UI_SCALE when it
//   holds a number (kept within 0.5 … 4), else the X server's Xft.dpi / 96
//   rounded to a quarter, else 1.
//
// Input, as the frame loop expects it (positions in physical pixels):
// - pointer motion, buttons and the wheel (one notch scrolls 48 logical
//   pixels; a positive delta moves towards the end of the content); leaving
//   the window is a move to a position that is not a number;
// - key presses with the repeat flag of held keys; named keys by their code, a
//   key that types a character as `KeyCode::Character` with that character
//   (for shortcuts); the typed text itself arrives separately as
//   `Event::TextInput`, which is what text fields insert;
// - window focus in and out; a close request (the window manager's close, or
//   SIGINT/SIGTERM) ends the loop, and so does the window's destruction by
//   another client (xdotool windowclose): X errors about a window that is
//   gone never end the process.
//
// The application id is the window's X11 class (WM_CLASS); the title is what
// the person reads in the window list. The window never
// changes the process environment for it: other threads may be reading it.
// On X11 the screensaver keeps running while the window is open.

#include <kavo_ui/surface.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

// Counters of a window's life, for tests and benchmarks.
struct WindowStats {
  // Returns from wait().
  std::uint64_t wakeups = 0;
  // Frames rendered and shown.
  std::uint64_t frames_drawn = 0;
  // Frames not drawn again: the same scene at the same size as the one shown.
  std::uint64_t frames_unchanged = 0;
};

// Only the user-interface thread (the one that opened the window) may call
// its members, except wake(), which is safe from any thread.
class Window : public Surface {
public:
  virtual WindowStats stats() const = 0;
};

// A window for the size (physical pixels at `size.scale_factor`, so the
// logical size is width / scale_factor), with the application id as its class
// and the title (none: the application id); or why there is none, which ends
// the launch with that error. One window per process.
std::expected<std::unique_ptr<Window>, std::string>
open_window(std::string_view app_id, SurfaceSize size, std::string_view title = {});

// The usable area of a display (without panels), in pixels.
struct DisplayArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where a window opens, in pixels: its size and smallest size, and its top
// left corner.
struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;

  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The placement rule above for a window of the logical size at the UI scale
// (never below 360 × 240 logical pixels), on a display with this usable area
// (none: unknown, the window is placed at its origin).
WindowPlacement
place_window(double logical_width, double logical_height, double scale, std::optional<DisplayArea> area);

// The UI scale rule above: the value of KAVO_UI_SCALE (none: unset) and the X
// server's resource string (the RESOURCE_MANAGER property; none: not X11).
double window_ui_scale(std::optional<std::string_view> scale_variable, std::optional<std::string_view> x_resources);

} // namespace kavo_ui
