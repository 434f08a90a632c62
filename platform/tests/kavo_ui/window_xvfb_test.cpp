// The window under a real X server: the test starts its own Xvfb on a free
// display, runs the probe program (platform/tests/kavo_ui_window) there
// through the launcher, finds its window by class, clicks, types and resizes
// through the X server with xdotool, reads the window's pixels back, and
// closes it as a window manager would (WM_DELETE_WINDOW).

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#ifndef KAVO_UI_WINDOW_PROBE
#error "the build names the probe program"
#endif

constexpr const char* probe_class = "so.kavo.window-probe";

std::optional<std::filesystem::path> on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// A program started by the test, its output (standard output, or the file
// descriptor it writes to) read through a pipe; stopped and reaped when the
// test lets it go, whatever happened.
class Child {
public:
  // `output_fd`: the descriptor the child writes what the test reads.
  static std::unique_ptr<Child> start(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env,
                                      int output_fd,
                                      const std::filesystem::path& error_file) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], output_fd);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that stopping it stops what it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const auto& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) {
      envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    int started = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[1]);
    if (started != 0) {
      ::close(pipe_fds[0]);
      return nullptr;
    }
    return std::unique_ptr<Child>(new Child(pid, pipe_fds[0]));
  }

  ~Child() {
    stop();
    ::close(output);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of output; none at the deadline or the end of the output.
  std::optional<std::string> read_line(Clock::time_point deadline) {
    while (true) {
      if (auto newline = buffer.find('\n'); newline != std::string::npos) {
        std::string line = buffer.substr(0, newline);
        buffer.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{output, POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) {
        return std::nullopt;
      }
      char chunk[512];
      ssize_t got = ::read(output, chunk, sizeof chunk);
      if (got <= 0) {
        return std::nullopt;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Reads lines until one equals `wanted`; answers whether one did in time.
  bool expect_line(const std::string& wanted, Clock::time_point deadline) {
    while (auto line = read_line(deadline)) {
      if (*line == wanted) {
        return true;
      }
    }
    return false;
  }

  // The exit status, when the program ends by itself before the deadline.
  std::optional<int> wait_exit(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      int status = 0;
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  void stop() {
    if (pid <= 0) {
      return;
    }
    ::kill(-pid, SIGTERM);
    if (!wait_exit(Clock::now() + 3s)) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }

private:
  Child(pid_t pid, int output) : pid(pid), output(output) {}

  pid_t pid;
  int output;
  std::string buffer;
};

// The test's environment without what would send a child elsewhere: no
// headless flag, no other display, no session or system bus of the host.
std::vector<std::string> child_environment(const std::string& display, const std::filesystem::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name == "KAVO_UI_HEADLESS" || name == "KAVO_UI_SCALE" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
        name == "SDL_VIDEODRIVER" || name.starts_with("DBUS_") || name == "XAUTHORITY") {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  std::string no_bus = "unix:path=" + (dir / "no-bus").string();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + no_bus);
  env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + no_bus);
  return env;
}

// Runs a command to its end within the limit and answers its output, or
// none when it failed or ran too long.
std::optional<std::string> run(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env,
                               const std::filesystem::path& error_file,
                               std::chrono::milliseconds limit) {
  auto child = Child::start(argv, env, 1, error_file);
  if (child == nullptr) {
    return std::nullopt;
  }
  auto deadline = Clock::now() + limit;
  std::string output;
  while (auto line = child->read_line(deadline)) {
    output += *line + "\n";
  }
  auto status = child->wait_exit(deadline);
  if (!status || *status != 0) {
    return std::nullopt;
  }
  return output;
}

// The value of NAME=value in xdotool's --shell output.
std::optional<int> shell_value(const std::string& output, const std::string& name) {
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with(name + "=")) {
      return std::stoi(line.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

// A connection of the test's own to the virtual X server.
class XConnection {
public:
  explicit XConnection(const std::string& display) : connection(XOpenDisplay(display.c_str())) {}
  ~XConnection() {
    if (connection != nullptr) {
      XCloseDisplay(connection);
    }
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool open() const { return connection != nullptr; }

  // 0xRRGGBB of a pixel of the window, as the X server holds it.
  std::optional<unsigned long> pixel(unsigned long window, int x, int y) {
    XImage* image = XGetImage(connection, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      return std::nullopt;
    }
    unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
    XDestroyImage(image);
    return value;
  }

  // Waits until the pixel shows the colour; answers the last one seen.
  std::optional<unsigned long> await_pixel(unsigned long window, int x, int y, unsigned long colour) {
    std::optional<unsigned long> seen;
    auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      seen = pixel(window, x, y);
      if (seen == colour) {
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return seen;
  }

  // Sets the server's resource string (what xrdb loads) for programs that
  // connect from now on.
  void set_resources(const std::string& text) {
    XChangeProperty(connection,
                    DefaultRootWindow(connection),
                    XA_RESOURCE_MANAGER,
                    XA_STRING,
                    8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XSync(connection, False);
  }

  // What a window manager sends when the user closes the window.
  void request_close(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, window, False, NoEventMask, &event);
    XFlush(connection);
  }

private:
  Display* connection;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowUnderX, OpensDrawsTakesInputResizesAndClosesOnRequest) {
  if (!on_path("Xvfb") || !on_path("xdotool")) {
    GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/test installs them)";
  }
  kavo_test::TempDir dir;
  auto xvfb_log = dir / "xvfb.log";
  auto probe_log = dir / "probe.log";
  auto tool_log = dir / "xdotool.log";
  // -displayfd: the server picks a free display and writes its number when ready.
  auto xvfb = Child::start({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                           {"PATH=/usr/bin:/bin"},
                           3,
                           xvfb_log);
  ASSERT_NE(xvfb, nullptr);
  auto number = xvfb->read_line(Clock::now() + 15s);
  ASSERT_TRUE(number.has_value()) << "Xvfb did not start: " << read_file(xvfb_log);
  std::string display = ":" + *number;
  auto env = child_environment(display, dir.path());

  auto probe = Child::start({KAVO_UI_WINDOW_PROBE}, env, 1, probe_log);
  ASSERT_NE(probe, nullptr);
  // The window is mapped with its first frame drawn.
  auto found = run({"xdotool", "search", "--sync", "--onlyvisible", "--class", probe_class}, env, tool_log, 15s);
  ASSERT_TRUE(found.has_value()) << "no window of class " << probe_class
                                 << "; the probe said: " << read_file(probe_log);
  std::string id = found->substr(0, found->find('\n'));
  unsigned long window = std::stoul(id);

  auto geometry = run({"xdotool", "getwindowgeometry", "--shell", id}, env, tool_log, 5s);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(shell_value(*geometry, "WIDTH"), 640);
  EXPECT_EQ(shell_value(*geometry, "HEIGHT"), 400);
  // Centred on the 1600 × 1000 screen with no window manager to place it.
  EXPECT_EQ(shell_value(*geometry, "X"), 480);
  EXPECT_EQ(shell_value(*geometry, "Y"), 300);

  EXPECT_TRUE(probe->expect_line("layout 640 400", Clock::now() + 5s)) << read_file(probe_log);

  XConnection x(display);
  ASSERT_TRUE(x.open());
  constexpr unsigned long background = 0x202830;
  constexpr unsigned long button = 0x2060F0;
  constexpr unsigned long clicked_button = 0x20C040;
  EXPECT_EQ(x.await_pixel(window, 10, 300, background), background);
  EXPECT_EQ(x.await_pixel(window, 45, 95, button), button);

  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", id, "120", "70", "click", "1"}, env, tool_log, 5s));
  EXPECT_TRUE(probe->expect_line("clicked 1", Clock::now() + 5s)) << read_file(probe_log);
  EXPECT_EQ(x.await_pixel(window, 45, 95, clicked_button), clicked_button) << "the click is drawn";

  ASSERT_TRUE(run({"xdotool", "windowfocus", "--sync", id, "key", "Return", "type", "a"}, env, tool_log, 5s));
  EXPECT_TRUE(probe->expect_line("key 14 0 ", Clock::now() + 5s)) << read_file(probe_log);
  EXPECT_TRUE(probe->expect_line("text a", Clock::now() + 5s)) << read_file(probe_log);

  ASSERT_TRUE(run({"xdotool", "windowsize", id, "800", "500"}, env, tool_log, 5s));
  EXPECT_TRUE(probe->expect_line("layout 800 500", Clock::now() + 5s)) << read_file(probe_log);
  EXPECT_EQ(x.await_pixel(window, 790, 490, background), background) << "the larger window is drawn";

  x.request_close(window);
  auto status = probe->wait_exit(Clock::now() + 10s);
  ASSERT_TRUE(status.has_value()) << "the probe did not close";
  EXPECT_EQ(*status, 0) << read_file(probe_log);
}

// The desktop's Xft.dpi scales the window before it is first shown: at 144
// dpi the 640 × 400 probe opens at 960 × 600, centred.
TEST(WindowUnderX, OpensAtTheScaleOfTheServersXftDpi) {
  if (!on_path("Xvfb") || !on_path("xdotool")) {
    GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/test installs them)";
  }
  kavo_test::TempDir dir;
  auto xvfb_log = dir / "xvfb.log";
  auto probe_log = dir / "probe.log";
  auto tool_log = dir / "xdotool.log";
  auto xvfb = Child::start({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                           {"PATH=/usr/bin:/bin"},
                           3,
                           xvfb_log);
  ASSERT_NE(xvfb, nullptr);
  auto number = xvfb->read_line(Clock::now() + 15s);
  ASSERT_TRUE(number.has_value()) << "Xvfb did not start: " << read_file(xvfb_log);
  std::string display = ":" + *number;
  auto env = child_environment(display, dir.path());
  XConnection x(display);
  ASSERT_TRUE(x.open());
  x.set_resources("Xcursor.size:\t24\nXft.dpi:\t144\n");

  auto probe = Child::start({KAVO_UI_WINDOW_PROBE}, env, 1, probe_log);
  ASSERT_NE(probe, nullptr);
  auto found = run({"xdotool", "search", "--sync", "--onlyvisible", "--class", probe_class}, env, tool_log, 15s);
  ASSERT_TRUE(found.has_value()) << "no window of class " << probe_class
                                 << "; the probe said: " << read_file(probe_log);
  std::string id = found->substr(0, found->find('\n'));
  auto geometry = run({"xdotool", "getwindowgeometry", "--shell", id}, env, tool_log, 5s);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(shell_value(*geometry, "WIDTH"), 960);
  EXPECT_EQ(shell_value(*geometry, "HEIGHT"), 600);
  EXPECT_EQ(shell_value(*geometry, "X"), 320);
  EXPECT_EQ(shell_value(*geometry, "Y"), 200);
  EXPECT_TRUE(probe->expect_line("layout 640 400", Clock::now() + 5s)) << read_file(probe_log);
}

} // namespace
