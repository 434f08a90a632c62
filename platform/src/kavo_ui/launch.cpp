#include <kavo_ui/launch.hpp>

#include "closing_signals.hpp"

#include <agent_bridge/client.hpp>
#include <agent_bridge/protocol.hpp>
#include <bounded_command/bounded_command.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/stored_look.hpp>
#include <kavo_ui/window.hpp>
#include <logging/log.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace kavo_ui::launch {

namespace {

constexpr std::string_view launch_log_target = "kavo_ui";
constexpr std::string_view launch_log_module = "kavo_ui::launch";

// Frames a screenshot run waits for the tree to settle.
constexpr int screenshot_frame_limit = 32;

// The sizes and weights of text that Kavo windows draw most (captions, body
// text and labels, emphasised values, card and page titles): their fonts
// are made ready while the window opens.
constexpr std::array<TextStyle, 6> common_text_styles = {TextStyle{12.0, FontWeight::Normal, std::nullopt},
                                                         TextStyle{13.0, FontWeight::Normal, std::nullopt},
                                                         TextStyle{13.0, FontWeight::Medium, std::nullopt},
                                                         TextStyle{14.0, FontWeight::Normal, std::nullopt},
                                                         TextStyle{15.0, FontWeight::Semibold, std::nullopt},
                                                         TextStyle{24.0, FontWeight::Normal, std::nullopt}};

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The root's accessible name, as the person knows the program; else its id.
std::string window_title(const Widget& root, std::string_view app_id) {
  auto record = root.accessibility();
  return record && record->name && !record->name->empty() ? *record->name : std::string(app_id);
}

// A window where there is a display, else the headless surface. A display that
// is there but refuses the window is an error: running on unseen would leave
// the person with nothing on screen and a process that never ends.
std::expected<std::unique_ptr<Surface>, std::string> open_surface(const LaunchDescription& description,
                                                                  const LaunchEnvironment& environment,
                                                                  SurfaceSize size,
                                                                  const Widget& root) {
  bool wants_window = !environment.headless && environment.display_available && !environment.screenshot;
  if (!wants_window) {
    return std::make_unique<HeadlessSurface>(size);
  }
  auto window = open_window(description.app_id, size, window_title(root, description.app_id));
  if (!window) {
    return std::unexpected(window.error());
  }
  if (*window == nullptr) {
    return std::unexpected("no window");
  }
  return std::move(*window);
}

// The window has closed and its patience is over, with work still running:
// the process ends here, before anything that work may use (the tree, the
// process's statics) is torn down under it. Every file the program writes is
// written to a temporary and renamed, so a write cut short leaves the file as
// it was.
[[noreturn]] void end_with_work_running(std::size_t running) {
  logging::warn_target(launch_log_target,
                       launch_log_module,
                       "closing without waiting for running work",
                       {{"workers", std::to_string(running)}});
  std::fflush(nullptr);
  std::_Exit(0);
}

// The stopped commands' watchers kill and reap them, then their workers
// end; a moment is all that takes.
void wait_for_stopped_work(const FrameLoop& loop) {
  constexpr auto step = std::chrono::milliseconds(10);
  for (int waited = 0; waited < 20 && loop.running_work() > 0; ++waited) {
    std::this_thread::sleep_for(step);
  }
}

// The loop's last drawn frame, as pixels of the surface's size.
std::expected<Image, std::string> frame_image(FrameLoop& loop) {
  SurfaceSize size = loop.surface().size();
  RenderOptions options;
  options.width = static_cast<int>(size.width);
  options.height = static_cast<int>(size.height);
  options.scale = loop.scale_factor();
  options.background = loop.theme().colors.background;
  return render_scene(loop.scene(), options);
}

} // namespace

bool let_writes_land(std::chrono::milliseconds patience) {
  if (file_writer::wait_idle(std::max(patience, std::chrono::milliseconds(0)))) {
    return true;
  }
  for (const auto& file : file_writer::unfinished_writes()) {
    logging::warn_target(launch_log_target,
                         launch_log_module,
                         file.replaced ? write_cut_after_rename : write_cut_at_close,
                         {{"path", file.path.string()}});
  }
  return false;
}

std::expected<BuiltApp, std::string> build_app(LaunchDescription& description) {
  if (!description.app_factory) {
    return std::unexpected("the launch description has no application factory");
  }
  BuiltApp built;
  built.root = description.app_factory();
  if (built.root == nullptr) {
    return std::unexpected("the application factory gave no root widget");
  }
  built.app = std::make_unique<App>(description.app_id);
  if (description.register_actions) {
    description.register_actions(*built.app);
  }
  return built;
}

SurfaceSize initial_size(const LaunchDescription& description) {
  WindowSize wanted = description.default_window_size ? description.default_window_size() : fallback_window_size;
  if (wanted.width == 0 || wanted.height == 0) {
    wanted = fallback_window_size;
  }
  return SurfaceSize{static_cast<int>(wanted.width), static_cast<int>(wanted.height), 1.0};
}

LaunchEnvironment LaunchEnvironment::from_process() {
  LaunchEnvironment environment;
  const char* headless = std::getenv("KAVO_UI_HEADLESS");
  environment.headless = headless != nullptr && std::string_view(headless) == "1";
  environment.display_available = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
  if (env_set("KAVO_UI_SCREENSHOT")) {
    environment.screenshot = std::filesystem::path(std::getenv("KAVO_UI_SCREENSHOT"));
  }
  environment.agent_socket = agent_bridge::socket_path();
  return environment;
}

std::optional<RunningInstance> present_running_instance(const std::filesystem::path& socket,
                                                        std::chrono::milliseconds wait) {
  auto client = agent_bridge::Client::connect(socket, wait);
  if (!client) {
    return std::nullopt;
  }
  nlohmann::ordered_json request = nlohmann::ordered_json::object();
  request["op"] = "present";
  auto answer = client->ask(request, wait);
  RunningInstance running;
  running.answered = answer.has_value();
  if (answer) {
    auto presented = answer->find("presented");
    running.presented = presented != answer->end() && presented->is_boolean() && presented->get<bool>();
  }
  return running;
}

std::string running_instance_message(std::string_view app_id, const RunningInstance& running) {
  std::string name(app_id);
  if (!running.answered) {
    return name + " is already running but did not answer in time.";
  }
  if (!running.presented) {
    return name + " is already running, without a window.";
  }
  return name + " is already running: its window is brought to the front.";
}

std::expected<void, std::string> write_screenshot(FrameLoop& loop, const std::filesystem::path& path) {
  for (int i = 0; i < screenshot_frame_limit; ++i) {
    loop.run_frame();
    if (loop.settled()) {
      break;
    }
  }
  return write_frame_png(loop, path);
}

std::expected<void, std::string> write_frame_png(FrameLoop& loop, const std::filesystem::path& path) {
  auto image = frame_image(loop);
  if (!image) {
    return std::unexpected(image.error());
  }
  return write_png(*image, path);
}

std::expected<file_writer::Write, std::string> queue_frame_png(FrameLoop& loop, const std::filesystem::path& path) {
  auto image = frame_image(loop);
  if (!image) {
    return std::unexpected(image.error());
  }
  // Encoding a whole window takes tens of milliseconds: not on the window's
  // thread either.
  auto drawn = std::make_shared<const Image>(std::move(*image));
  return file_writer::submit_made(
      path,
      [drawn, path] { return encode_png(*drawn, path); },
      [](const std::filesystem::path& target, std::string_view png) { return write_png_bytes(target, png); });
}

int run(LaunchDescription description, const LaunchEnvironment& environment) {
  // Before anything is built: a second instance would show stale values and
  // its factory may repair stores the first one is using.
  if (!environment.screenshot && !environment.agent_socket.empty()) {
    if (auto running = present_running_instance(environment.agent_socket)) {
      std::fprintf(stderr, "%s\n", running_instance_message(description.app_id, *running).c_str());
      return 0;
    }
  }
  SurfaceSize size = initial_size(description);
  auto built = build_app(description);
  if (!built) {
    logging::warn_target(
        launch_log_target, launch_log_module, "could not start the application", {{"error", built.error()}});
    return 1;
  }
  // Fonts are found and loaded while SDL opens the window: the two longest
  // steps before the first frame, side by side.
  std::optional<PreparedFonts> prepared;
  std::jthread fonts([&prepared] { prepared.emplace(common_text_styles); });
  auto surface = open_surface(description, environment, size, *built->root);
  fonts.join();
  prepared->adopt();
  if (!surface) {
    logging::warn_target(launch_log_target, launch_log_module, "could not open a window", {{"error", surface.error()}});
    return 1;
  }
  PangoTextMeasurer measurer;
  SystemClock clock;
  FrameLoopOptions options;
  options.follow_stored_look = true;
  FrameLoop loop(std::move(built->root), std::move(built->app), **surface, measurer, clock, std::move(options));
  auto road = std::make_unique<ActionRoad>();
  ActionRoad& action_road = *road;
  loop.set_invocation_road(std::move(road));
  if (environment.screenshot) {
    auto written = write_screenshot(loop, *environment.screenshot);
    if (!written) {
      logging::warn_target(launch_log_target,
                           launch_log_module,
                           "could not write the screenshot",
                           {{"path", environment.screenshot->string()}, {"error", written.error()}});
      return 1;
    }
    return 0;
  }
  // The window comes first: the bridge's socket and thread wait until the
  // first frame is on screen (requests are answered by the loop in any case).
  loop.run_frame();
  std::unique_ptr<AgentServer> server;
  if (!environment.agent_socket.empty()) {
    auto started = AgentServer::start(loop, action_road, environment.agent_socket);
    if (started) {
      server = std::move(*started);
    } else {
      logging::warn_target(
          launch_log_target, launch_log_module, agent_bridge::socket_not_opened, {{"error", started.error()}});
    }
  }
  // From the first frame on, the window never waits on the disk.
  file_writer::run_in_background(true);
  // The socket goes with the window: no agent is told anything after it.
  loop.on_close([&server] { server.reset(); });
  if (auto* headless = dynamic_cast<HeadlessSurface*>(surface->get())) {
    (void)close_on_signals([headless] { headless->request_close(); });
  }
  // Once closed, the loop waits for the writes of what the window took as
  // long as closing may last; a write still running now is cut.
  loop.run();
  (void)let_writes_land(std::chrono::milliseconds(0));
  if (loop.running_work() > 0) {
    // The close's bound is over: a change still being finished is stopped
    // too, so nothing started here runs on unwatched.
    bounded_command::StopCommands everything(bounded_command::StopCommands::Reach::everything);
    wait_for_stopped_work(loop);
    end_with_work_running(loop.running_work());
  }
  return 0;
}

void run_or_exit(LaunchDescription description) {
  int status = run(std::move(description), LaunchEnvironment::from_process());
  std::exit(status);
}

} // namespace kavo_ui::launch
