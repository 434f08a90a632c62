#include <kavo_ui/render.hpp>
#include <kavo_ui/window.hpp>
#include <logging/log.hpp>

#include "sdl_event_time.hpp"
#include "sdl_input.hpp"
#include "sdl_x11.hpp"

#include <SDL.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace kavo_ui {

namespace {

constexpr std::string_view window_log_target = "kavo_ui";
constexpr std::string_view window_log_module = "kavo_ui::window";

// SDL keeps one event queue per process: a second window would take the
// first one's input.
std::atomic<bool> window_open{false};

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::optional<std::string_view> env_value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string_view>(value);
}

void set_hints(const std::string& app_id) {
  // The software framebuffer (XShm on X11): SDL would otherwise open a
  // hidden OpenGL context just to decide between the two.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A settings window is no game: no screensaver blocking, no compositor bypass.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, app_id.c_str());
  if (env_set("DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
}

double usable_window_scale(double scale) {
  return scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
}

// The usable area of the first display, where a new window opens.
std::optional<DisplayArea> usable_area() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return std::nullopt;
  }
  return DisplayArea{usable.x, usable.y, usable.w, usable.h};
}

SDL_SystemCursor system_cursor(CursorIcon icon) {
  switch (icon) {
  case CursorIcon::Pointer:
    return SDL_SYSTEM_CURSOR_HAND;
  case CursorIcon::Progress:
    return SDL_SYSTEM_CURSOR_WAITARROW;
  case CursorIcon::Wait:
    return SDL_SYSTEM_CURSOR_WAIT;
  case CursorIcon::Cell:
  case CursorIcon::Crosshair:
    return SDL_SYSTEM_CURSOR_CROSSHAIR;
  case CursorIcon::Text:
    return SDL_SYSTEM_CURSOR_IBEAM;
  default:
    return SDL_SYSTEM_CURSOR_ARROW;
  }
}

bool same_scene(const Scene& a, const Scene& b) {
  return std::equal(a.commands().begin(), a.commands().end(), b.commands().begin(), b.commands().end(), same_command);
}

// SDL's clipboard: on X11 the CLIPBOARD selection, served to other programs
// while the window's events are taken.
class SdlClipboard final : public Clipboard {
public:
  std::optional<std::string> text() override {
    if (SDL_HasClipboardText() != SDL_TRUE) {
      return std::nullopt;
    }
    char* held = SDL_GetClipboardText();
    if (held == nullptr) {
      return std::nullopt;
    }
    std::string copy(held);
    SDL_free(held);
    return copy;
  }
  void set_text(std::string_view text) override { (void)SDL_SetClipboardText(std::string(text).c_str()); }
};

class SdlWindow final : public Window {
public:
  static std::expected<std::unique_ptr<Window>, std::string>
  open(std::string_view app_id, std::string_view title, SurfaceSize size);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SurfaceSize size() const override { return current; }
  SurfaceInput wait(std::optional<Instant> deadline) override;
  void wake() override;
  void present(const Scene& scene, const FrameInfo& frame) override;
  void set_cursor(CursorIcon icon) override;
  bool bring_to_front() override;
  void close() override;
  Clipboard* clipboard() override { return &board; }
  WindowStats stats() const override { return counters; }

private:
  SdlWindow() = default;
  std::expected<void, std::string> create(const std::string& app_id, const std::string& title, SurfaceSize size);
  void place_again(WindowPlacement& placement, const WindowPlacement& wanted);
  void update_size();
  // Sleeps until something arrives or the time is up (-1: no limit) and
  // takes it; answers whether any of it is for the loop.
  bool block(int timeout_ms, SurfaceInput& input);
  bool block_on_x11(int timeout_ms, SurfaceInput& input);
  // Takes the events SDL has queued; answers whether any is for the loop.
  bool drain(SurfaceInput& input);
  bool take(const SDL_Event& event, SurfaceInput& input);
  // When the person made the input event: the X server's time of the X event
  // it came of, else SDL's stamp.
  Instant made_at(const SDL_Event& event) const;
  bool unchanged(const Scene& scene, const FrameInfo& frame, const SDL_Surface& target) const;
  bool drawable_in_place(const SDL_Surface& target) const;
  std::optional<DrawnArea> render_in_place(const Scene& scene, const RenderOptions& options, SDL_Surface& target);
  std::optional<DrawnArea> render_and_copy(const Scene& scene, const RenderOptions& options, SDL_Surface& target);
  bool show(const DrawnArea& drawn, const SDL_Surface& target);
  void warn_once(std::string_view message, std::string error);
  void start_touching_pixels();
  void finish_touching_pixels();

  SDL_Window* window = nullptr;
  bool video_started = false;
  Uint32 wake_type = 0;
  // On X11 the window sleeps in poll() on the server connection and an
  // eventfd of its own (see block_on_x11); elsewhere in SDL's wait.
  int x_connection = -1;
  int wake_fd = -1;
  SurfaceSize current;
  sdl::InputScale input_scale;
  // The server's time of the X event whose SDL events come next: SDL hands
  // on each X event before the events it makes of it.
  std::optional<std::uint32_t> server_time;
  CairoRenderer renderer;
  std::array<SDL_Cursor*, 9> cursors{};
  SdlClipboard board;

  // What the window shows; a tick that draws the same scene again does not
  // render it again.
  Scene shown_scene;
  FrameInfo shown_frame;
  int shown_width = 0;
  int shown_height = 0;
  bool mapped = false;
  bool destroyed = false;
  bool shown_valid = false;
  bool warned = false;

  WindowStats counters;

  std::mutex wake_lock;
  bool alive = true;
  std::atomic<bool> wake_pending{false};

  // Writes into the new window's pixels while the first frame is laid out.
  std::jthread toucher;
};

std::expected<std::unique_ptr<Window>, std::string>
SdlWindow::open(std::string_view app_id, std::string_view title, SurfaceSize size) {
  if (window_open.exchange(true)) {
    return std::unexpected("a window is already open in this process");
  }
  std::unique_ptr<SdlWindow> opened(new SdlWindow());
  auto created = opened->create(std::string(app_id), std::string(title), size);
  if (!created) {
    return std::unexpected(created.error());
  }
  return opened;
}

std::expected<void, std::string>
SdlWindow::create(const std::string& app_id, const std::string& title, SurfaceSize size) {
  set_hints(app_id);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::unexpected(std::string("could not start SDL video: ") + SDL_GetError());
  }
  video_started = true;
  wake_type = SDL_RegisterEvents(1);
  if (wake_type == static_cast<Uint32>(-1)) {
    return std::unexpected("SDL has no user event left for waking the window");
  }
  // Created hidden until its first frame is drawn (so it never shows an
  // empty frame), and placed for its scale before it is first shown: a window
  // moved or grown once shown would hang off the screen where no window
  // manager moves it. Xft.dpi is read from the window's own connection once
  // the window exists, sparing start-up a connection of its own.
  double requested_scale = usable_window_scale(size.scale_factor);
  Size logical{size.width / requested_scale, size.height / requested_scale};
  double scale = window_ui_scale(env_value("KAVO_UI_SCALE"), std::nullopt);
  WindowPlacement placement = place_window(logical.width, logical.height, scale, usable_area());
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window = SDL_CreateWindow(title.c_str(), placement.x, placement.y, placement.width, placement.height, flags);
  if (window == nullptr) {
    return std::unexpected(std::string("could not create the window: ") + SDL_GetError());
  }
  if (double resourced = window_ui_scale(env_value("KAVO_UI_SCALE"), sdl::x_resources(window)); resourced != scale) {
    scale = resourced;
    place_again(placement, place_window(logical.width, logical.height, scale, usable_area()));
  }
  SDL_SetWindowMinimumSize(window, placement.min_width, placement.min_height);
  // The class is set on the X window itself, before it is first shown. SDL
  // would read it from an environment variable, and changing the environment
  // while other threads run (Pango starts fontconfig on one) can crash them.
  sdl::set_x_class(window, app_id);
  if (auto connection = sdl::x_connection(window)) {
    sdl::survive_x_errors();
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    x_connection = wake_fd >= 0 ? *connection : -1;
  }
  input_scale.ui_scale = scale;
  update_size();
  SDL_StartTextInput();
  // Creating the hidden window queued window events the loop need not hear
  // of: the size is read directly.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  start_touching_pixels();
  return {};
}

// The first write to each page of a new window's pixels (memory shared with
// the display server) costs a fault; the first frame would pay them all
// while it draws. A thread pays them instead while the frame is laid out.
void SdlWindow::start_touching_pixels() {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr || !drawable_in_place(*target)) {
    return;
  }
  auto* pixels = static_cast<std::uint8_t*>(target->pixels);
  std::size_t bytes = static_cast<std::size_t>(target->pitch) * static_cast<std::size_t>(target->h);
  toucher = std::jthread([pixels, bytes] {
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#ifdef MADV_POPULATE_WRITE
    // Mapping every page in one call costs far less than a fault a page;
    // where the kernel cannot, the writes below fault them in.
    auto start = reinterpret_cast<std::uintptr_t>(pixels);
    auto first = start & ~static_cast<std::uintptr_t>(page - 1);
    madvise(reinterpret_cast<void*>(first), bytes + (start - first), MADV_POPULATE_WRITE);
#endif
    // Still written once each: under a virtual machine the first write to a
    // mapped page can trap as well. A byte a page is enough; the frame
    // writes every pixel anyway.
    for (std::size_t at = 0; at < bytes; at += page) {
      pixels[at] = 0;
    }
  });
}

// Before the pixels are drawn, replaced or freed.
void SdlWindow::finish_touching_pixels() {
  if (toucher.joinable()) {
    toucher.join();
  }
}

// Moves and sizes the hidden window only where the placement changed: SDL
// waits a while for a change to show, and one that asks for no change never
// does.
void SdlWindow::place_again(WindowPlacement& placement, const WindowPlacement& wanted) {
  if (wanted.width != placement.width || wanted.height != placement.height) {
    SDL_SetWindowSize(window, wanted.width, wanted.height);
  }
  if (wanted.x != placement.x || wanted.y != placement.y) {
    SDL_SetWindowPosition(window, wanted.x, wanted.y);
  }
  placement = wanted;
}

void SdlWindow::update_size() {
  int window_width = 0;
  int window_height = 0;
  int pixel_width = 0;
  int pixel_height = 0;
  SDL_GetWindowSize(window, &window_width, &window_height);
  SDL_GetWindowSizeInPixels(window, &pixel_width, &pixel_height);
  input_scale.pixel_ratio = window_width > 0 && pixel_width > 0 ? double(pixel_width) / window_width : 1.0;
  current = SurfaceSize{pixel_width, pixel_height, input_scale.ui_scale};
}

SdlWindow::~SdlWindow() {
  finish_touching_pixels();
  {
    std::lock_guard guard(wake_lock);
    alive = false;
    if (wake_fd >= 0) {
      ::close(wake_fd);
    }
  }
  for (SDL_Cursor* cursor : cursors) {
    if (cursor != nullptr) {
      SDL_FreeCursor(cursor);
    }
  }
  if (window != nullptr) {
    sdl::destroy_window(window);
  }
  if (video_started) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
      SDL_Quit();
    }
  }
  window_open.store(false);
}

SurfaceInput SdlWindow::wait(std::optional<Instant> deadline) {
  SurfaceInput input;
  bool ready = drain(input);
  while (!ready) {
    int timeout_ms = -1;
    if (deadline) {
      auto left = deadline->to_steady() - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        break;
      }
      // Rounded up: waking a little early would only mean waiting again.
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      timeout_ms = static_cast<int>(std::clamp<decltype(ms)>(ms, 1, INT_MAX));
    }
    ready = block(timeout_ms, input);
    if (!ready && !deadline) {
      break; // an error: better a spurious wake-up than a spin
    }
  }
  counters.wakeups += 1;
  return input;
}

bool SdlWindow::block(int timeout_ms, SurfaceInput& input) {
  if (x_connection >= 0) {
    return block_on_x11(timeout_ms, input);
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) {
    return false;
  }
  bool ready = take(event, input);
  return drain(input) || ready;
}

// SDL's own wait would wake itself with a message sent to the window over a
// second server connection; one still travelling when the window is
// destroyed comes back as an X error that ends the process. Polling the
// connection directly needs no such message: draining SDL's queue just
// before has read everything Xlib had buffered and flushed the requests.
bool SdlWindow::block_on_x11(int timeout_ms, SurfaceInput& input) {
  std::array<pollfd, 2> watched{pollfd{x_connection, POLLIN, 0}, pollfd{wake_fd, POLLIN, 0}};
  int polled = poll(watched.data(), watched.size(), timeout_ms);
  if (polled < 0 && errno != EINTR) {
    return false;
  }
  bool ready = false;
  if (polled > 0 && (watched[1].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    ready = read(wake_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
  }
  // A signal (SIGINT, SIGTERM) comes out of SDL's queue as a quit.
  return drain(input) || ready;
}

bool SdlWindow::drain(SurfaceInput& input) {
  bool any = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    any = take(event, input) || any;
  }
  return any;
}

bool SdlWindow::take(const SDL_Event& event, SurfaceInput& input) {
  if (event.type == wake_type) {
    wake_pending.store(false);
    return true;
  }
  if (window == nullptr) {
    // Closed: nothing is for the loop any more.
    return false;
  }
  if (event.type == SDL_QUIT) {
    input.close_requested = true;
    return true;
  }
  if (event.type == SDL_SYSWMEVENT) {
    server_time = sdl::x_input_time(event);
    // Destroyed from outside (xdotool windowclose): the program ends as if
    // closed; nothing is drawn into the window any more.
    if (sdl::is_destruction_of(event, window)) {
      input.close_requested = true;
      destroyed = true;
      return true;
    }
    return false;
  }
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      finish_touching_pixels();
      update_size();
      shown_valid = false; // SDL makes the window a new surface
      input.resized = true;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      input.close_requested = true;
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      // The surface still holds the frame: show it again, no new frame.
      if (shown_valid && window != nullptr) {
        SDL_UpdateWindowSurface(window);
      }
      return false;
    default:
      break;
    }
  }
  auto translated = sdl::translate(event, input_scale);
  if (!translated) {
    return false;
  }
  translated->time = made_at(event);
  input.events.push_back(std::move(*translated));
  return true;
}

Instant SdlWindow::made_at(const SDL_Event& event) const {
  const Instant now = Instant::now();
  if (server_time) {
    if (auto at = sdl::from_server_time(*server_time, now)) {
      return *at;
    }
  }
  return sdl::from_sdl_ticks(event.common.timestamp, SDL_GetTicks(), now);
}

void SdlWindow::wake() {
  std::lock_guard guard(wake_lock);
  if (!alive) {
    return;
  }
  if (wake_fd >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wake_fd, &one, sizeof one); // a full counter is awake anyway
    return;
  }
  // One wake event in the queue is enough however many threads call.
  if (wake_pending.exchange(true)) {
    return;
  }
  SDL_Event event{};
  event.type = wake_type;
  if (SDL_PushEvent(&event) != 1) {
    wake_pending.store(false);
  }
}

bool SdlWindow::unchanged(const Scene& scene, const FrameInfo& frame, const SDL_Surface& target) const {
  return shown_valid && target.w == shown_width && target.h == shown_height &&
         frame.size.scale_factor == shown_frame.size.scale_factor && frame.background == shown_frame.background &&
         same_scene(scene, shown_scene);
}

void SdlWindow::present(const Scene& scene, const FrameInfo& frame) {
  finish_touching_pixels();
  if (destroyed) {
    return;
  }
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr) {
    warn_once("the window has no surface to draw into", SDL_GetError());
    return;
  }
  if (unchanged(scene, frame, *target)) {
    counters.frames_unchanged += 1;
    return;
  }
  RenderOptions options;
  options.width = target->w;
  options.height = target->h;
  options.scale = usable_window_scale(frame.size.scale_factor);
  options.background = frame.background;
  auto drawn =
      drawable_in_place(*target) ? render_in_place(scene, options, *target) : render_and_copy(scene, options, *target);
  if (!drawn || !show(*drawn, *target)) {
    return;
  }
  shown_scene = scene;
  shown_frame = frame;
  shown_width = target->w;
  shown_height = target->h;
  shown_valid = true;
  counters.frames_drawn += 1;
}

// The window's pixels have Cairo's layout (32 bits, red in the third byte):
// the frame is drawn straight into them, which spares the first frame a
// second 4 MB buffer and a copy.
bool SdlWindow::drawable_in_place(const SDL_Surface& target) const {
  return (target.format->format == SDL_PIXELFORMAT_RGB888 || target.format->format == SDL_PIXELFORMAT_ARGB8888) &&
         !SDL_MUSTLOCK(&target);
}

// The pixels still hold the frame shown, unless the surface was made anew:
// only what changed is drawn again.
std::optional<DrawnArea>
SdlWindow::render_in_place(const Scene& scene, const RenderOptions& options, SDL_Surface& target) {
  auto* pixels = static_cast<std::uint8_t*>(target.pixels);
  std::expected<DrawnArea, std::string> rendered = DrawnArea{};
  if (shown_valid) {
    rendered = renderer.render_changes_into(shown_scene, scene, options, pixels, target.pitch);
  } else if (auto whole = renderer.render_into(scene, options, pixels, target.pitch); !whole) {
    rendered = std::unexpected(whole.error());
  }
  if (!rendered) {
    // What the surface holds now may be half a frame.
    shown_valid = false;
    warn_once("could not render the frame", rendered.error());
    return std::nullopt;
  }
  return *rendered;
}

// Renders the frame apart and copies it into the window's surface.
std::optional<DrawnArea>
SdlWindow::render_and_copy(const Scene& scene, const RenderOptions& options, SDL_Surface& target) {
  auto rendered = renderer.render(scene, options);
  if (!rendered) {
    warn_once("could not render the frame", rendered.error());
    return std::nullopt;
  }
  if (renderer.width() != target.w || renderer.height() != target.h) {
    return std::nullopt;
  }
  SDL_Surface* surface = &target;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    warn_once("could not lock the window surface", SDL_GetError());
    return std::nullopt;
  }
  int converted = SDL_ConvertPixels(target.w,
                                    target.h,
                                    SDL_PIXELFORMAT_ARGB8888,
                                    renderer.pixels().data(),
                                    renderer.stride(),
                                    target.format->format,
                                    target.pixels,
                                    target.pitch);
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  if (converted != 0) {
    warn_once("could not copy the frame into the window", SDL_GetError());
    return std::nullopt;
  }
  return DrawnArea{};
}

// Puts what was drawn on screen, mapping the window with its first frame:
// only the rectangles that changed, so that a click's frame does not send
// the X server the whole window.
bool SdlWindow::show(const DrawnArea& drawn, const SDL_Surface& target) {
  if (!mapped) {
    SDL_ShowWindow(window);
    mapped = true;
  }
  if (!drawn.whole && drawn.rects.empty()) {
    return true;
  }
  std::vector<SDL_Rect> rects;
  if (!drawn.whole) {
    for (const auto& r : drawn.rects) {
      int x0 = std::clamp(static_cast<int>(std::floor(r.x0)), 0, target.w);
      int y0 = std::clamp(static_cast<int>(std::floor(r.y0)), 0, target.h);
      int x1 = std::clamp(static_cast<int>(std::ceil(r.x1)), 0, target.w);
      int y1 = std::clamp(static_cast<int>(std::ceil(r.y1)), 0, target.h);
      if (x1 > x0 && y1 > y0) {
        rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
      }
    }
    if (rects.empty()) {
      return true;
    }
  }
  int updated = drawn.whole ? SDL_UpdateWindowSurface(window)
                            : SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  if (updated != 0) {
    warn_once("could not show the frame", SDL_GetError());
    return false;
  }
  return true;
}

void SdlWindow::set_cursor(CursorIcon icon) {
  auto index = static_cast<std::size_t>(icon);
  if (index >= cursors.size()) {
    index = 0;
  }
  if (cursors[index] == nullptr) {
    cursors[index] = SDL_CreateSystemCursor(system_cursor(icon));
  }
  if (cursors[index] != nullptr) {
    SDL_SetCursor(cursors[index]);
  }
}

// The X window is destroyed at once; SDL and the wake stay until the
// process ends, so the loop can still wait for its work.
void SdlWindow::close() {
  finish_touching_pixels();
  if (window != nullptr) {
    sdl::destroy_window(window);
    window = nullptr;
  }
  destroyed = true;
  shown_valid = false;
}

bool SdlWindow::bring_to_front() {
  if (destroyed || !mapped) {
    return false;
  }
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
    SDL_RestoreWindow(window);
  }
  // Maps it again where another client unmapped it; raising asks the window
  // manager to activate it (_NET_ACTIVE_WINDOW on X11).
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  return true;
}

// A failing frame fails again on the next tick: said once, not every second.
void SdlWindow::warn_once(std::string_view message, std::string error) {
  if (warned) {
    return;
  }
  warned = true;
  logging::warn_target(window_log_target, window_log_module, message, {{"error", std::move(error)}});
}

} // namespace

std::expected<std::unique_ptr<Window>, std::string>
open_window(std::string_view app_id, SurfaceSize size, std::string_view title) {
  return SdlWindow::open(app_id, title.empty() ? app_id : title, size);
}

} // namespace kavo_ui
