#pragma once
// The launcher: takes the program's launch description, builds the root
// widget and the application object, and runs the frame loop; it owns the
// process from then on.
//
// With KAVO_UI_HEADLESS=1, or with no display (neither DISPLAY nor
// WAYLAND_DISPLAY), the loop runs without a window. KAVO_UI_SCREENSHOT=file.png
// runs headless, writes the first settled frame to that PNG file and exits 0.
// One instance per socket: a start that finds an instance serving the agent
// socket asks it to show its window in front, says so on standard error and
// ends with 0 before it builds anything (a screenshot run does not look).
// Otherwise the frames show in a window (window.hpp: its size, UI scale and
// KAVO_UI_SCALE), titled with the root's accessible name (else the
// application id); closing it ends the run with 0 without waiting on running
// work: the window and the agent socket go at once and running commands are
// stopped; what the window took is carried out (runtime.hpp) and its writes
// are let land within the loop's writes' patience; work still running once
// the loop has given up on it ends with the process, which then ends from
// inside run(), and a write cut then is named in the log. Bound
// controls and agents invoke actions through the action road; agents reach it
// over the agent bridge's socket (agent_server.hpp), unless it cannot be
// opened, when the window runs without it.

#include <file_writer/file_writer.hpp>
#include <kavo_ui/app.hpp>
#include <kavo_ui/persist.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/surface.hpp>
#include <widget/widget.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct LaunchDescription {
  std::string app_id;
  // Five lists that are accepted and not read by this runtime.
  std::vector<std::string> list_a;
  std::vector<std::string> list_b;
  std::vector<std::string> list_c;
  std::vector<std::string> list_d;
  std::vector<std::string> list_e;
  std::function<std::unique_ptr<Widget>()> app_factory;
  // Receives the application object once the root exists.
  std::function<void(App&)> register_actions;
  std::function<WindowSize()> default_window_size;
  persist::Opener persistence = nullptr;
  // Accepted and not read by this runtime.
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  std::uint8_t flag_c = 0;
};

namespace launch {

inline constexpr WindowSize fallback_window_size{1280, 800};

struct BuiltApp {
  std::unique_ptr<Widget> root;
  std::unique_ptr<App> app;
};

// The root from the factory, then the registration callback on a new
// application object. Fails when there is no factory or it gives no root.
std::expected<BuiltApp, std::string> build_app(LaunchDescription& description);

// The description's default window size; the fallback when it has none or
// a side of it is 0.
SurfaceSize initial_size(const LaunchDescription& description);

struct LaunchEnvironment {
  bool headless = false;
  bool display_available = false;
  std::optional<std::filesystem::path> screenshot;
  // The agent bridge's socket (agent_bridge::socket_path()); empty: the run
  // serves no agents and looks for no running instance.
  std::filesystem::path agent_socket;

  static LaunchEnvironment from_process();
};

// What a start found serving the agent socket before it built anything.
struct RunningInstance {
  // It answered within the time allowed.
  bool answered = false;
  // It showed its window in front of the others.
  bool presented = false;
};

// How long a start waits for a running instance's answer.
inline constexpr std::chrono::milliseconds running_instance_wait{800};

// Asks the instance that serves the socket to show its window; none when
// no instance serves it (no socket, or one left by an instance that ended).
std::optional<RunningInstance> present_running_instance(const std::filesystem::path& socket,
                                                        std::chrono::milliseconds wait = running_instance_wait);

// What a second start says before it ends.
std::string running_instance_message(std::string_view app_id, const RunningInstance& running);

// The loop's last drawn frame as a PNG of the surface's size, written
// atomically.
std::expected<void, std::string> write_frame_png(FrameLoop& loop, const std::filesystem::path& path);
// The same frame, drawn here and queued on the background writer, which
// encodes and writes it; the write, or why the frame could not be drawn.
std::expected<file_writer::Write, std::string> queue_frame_png(FrameLoop& loop, const std::filesystem::path& path);

// Runs frames until the loop settles (at most a few dozen), then writes the
// frame as a PNG of the surface's size.
std::expected<void, std::string> write_screenshot(FrameLoop& loop, const std::filesystem::path& path);

// The log lines naming a file whose write a closing program had to cut:
// before the new content was renamed over it, and after.
inline constexpr std::string_view write_cut_at_close =
    "closing before a write of this file ended; it keeps its earlier content";
inline constexpr std::string_view write_cut_after_rename =
    "closing before a write of this file ended; it holds the new content, its folder not flushed";

// Lets the background writer's queued and running writes land, at most
// `patience`; each file whose write it had to cut is named in the log (field
// "path") with what it holds. Whether every write landed.
bool let_writes_land(std::chrono::milliseconds patience);

// Runs the application until its window closes and answers the exit status.
int run(LaunchDescription description, const LaunchEnvironment& environment);

// run() with the process's environment, then ends the process.
[[noreturn]] void run_or_exit(LaunchDescription description);

} // namespace launch
} // namespace kavo_ui
