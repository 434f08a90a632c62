#pragma once
// Programs under a real X server of the test's own: a private Xvfb on a free
// display, children started there with an environment that reaches nothing
// of the host (no other display, no session or system bus, private XDG
// folders), and a connection of the test's own to read pixels, send what a
// window manager sends, and own the clipboard.
//
// Xlib's macros clash with the toolkit's names: a test that includes this is
// compiled outside the unity batches; the worst of them (None, Bool, Status,
// True, False, KeyPress …) are undefined at the end of this header.

#include <kavo_test/temp_dir.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace kavo_test {

using XClock = std::chrono::steady_clock;

inline std::optional<std::filesystem::path> on_path(const std::string& program) {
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

inline bool x_tools_installed() {
  return on_path("Xvfb") && on_path("xdotool");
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
  std::optional<std::string> read_line(XClock::time_point deadline) {
    while (true) {
      if (auto newline = buffer.find('\n'); newline != std::string::npos) {
        std::string line = buffer.substr(0, newline);
        buffer.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - XClock::now()).count();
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
  bool expect_line(const std::string& wanted, XClock::time_point deadline) {
    while (auto line = read_line(deadline)) {
      if (*line == wanted) {
        return true;
      }
    }
    return false;
  }

  // The exit status, when the program ends by itself before the deadline.
  std::optional<int> wait_exit(XClock::time_point deadline) {
    while (true) {
      int status = 0;
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (XClock::now() >= deadline) {
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Sends the signal to the program and what it started (SIGSTOP holds it
  // as a frame that never ends would, SIGCONT lets it go on).
  bool signal(int number) { return pid > 0 && ::kill(-pid, number) == 0; }

  void stop() {
    if (pid <= 0) {
      return;
    }
    ::kill(-pid, SIGTERM);
    if (!wait_exit(XClock::now() + std::chrono::seconds(3))) {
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

// Runs a command to its end within the limit and answers its output, or
// none when it failed or ran too long.
inline std::optional<std::string> run(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env,
                                      const std::filesystem::path& error_file,
                                      std::chrono::milliseconds limit) {
  auto child = Child::start(argv, env, 1, error_file);
  if (child == nullptr) {
    return std::nullopt;
  }
  auto deadline = XClock::now() + limit;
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
inline std::optional<int> shell_value(const std::string& output, const std::string& name) {
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with(name + "=")) {
      return std::stoi(line.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

// A private Xvfb of 1600 × 1000 on a display it picks itself, in a temporary
// folder that also holds the children's XDG folders, logs and agent socket.
class XSession {
public:
  // None when the server did not come up; `why` says what it logged.
  static std::unique_ptr<XSession> start(std::string& why) {
    std::unique_ptr<XSession> session(new XSession());
    auto log = session->dir / "xvfb.log";
    // -displayfd: the server picks a free display and writes its number when ready.
    session->server = Child::start({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                                   {"PATH=/usr/bin:/bin"},
                                   3,
                                   log);
    if (session->server == nullptr) {
      why = "Xvfb did not start";
      return nullptr;
    }
    auto number = session->server->read_line(XClock::now() + std::chrono::seconds(15));
    if (!number) {
      why = "Xvfb did not start: " + read_file(log);
      return nullptr;
    }
    session->display = ":" + *number;
    for (const char* folder : {"config", "state", "runtime", "data", "cache"}) {
      std::filesystem::create_directories(session->dir / folder);
    }
    std::filesystem::permissions(session->dir / "runtime", std::filesystem::perms::owner_all);
    return session;
  }

  const std::string& display_name() const { return display; }
  std::filesystem::path path() const { return dir.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir / name; }
  std::filesystem::path socket() const { return dir / "runtime" / "agent.sock"; }

  // The test's environment without what would send a child elsewhere (no
  // headless flag, no other display, no bus of the host) and with the
  // session's own XDG folders and agent socket.
  std::vector<std::string> environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      if (name == "KAVO_UI_HEADLESS" || name == "KAVO_UI_SCALE" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
          name == "SDL_VIDEODRIVER" || name.starts_with("DBUS_") || name == "XAUTHORITY" || name.starts_with("XDG_") ||
          name == "HOME" || name == "KAVO_SETTINGS_SOCKET" || name == "KAVO_UI_SCREENSHOT") {
        continue;
      }
      env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    std::string no_bus = "unix:path=" + (dir / "no-bus").string();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + no_bus);
    env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + no_bus);
    env.push_back("HOME=" + dir.path().string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("XDG_STATE_HOME=" + (dir / "state").string());
    env.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
    env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    env.push_back("XDG_DATA_DIRS=" + (dir / "data-dirs").string());
    env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
    env.push_back("KAVO_SETTINGS_SOCKET=" + socket().string());
    return env;
  }

  // The first visible window of the class, waited for (mapped with its first
  // frame drawn); none after 15 s.
  std::optional<std::string> find_window(const std::string& window_class) const {
    auto found = run({"xdotool", "search", "--sync", "--onlyvisible", "--class", window_class},
                     environment(),
                     dir / "xdotool.log",
                     std::chrono::seconds(15));
    if (!found || found->empty()) {
      return std::nullopt;
    }
    return found->substr(0, found->find('\n'));
  }

  // Runs xdotool with the arguments; answers its output, none on failure.
  std::optional<std::string> xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run(args, environment(), dir / "xdotool.log", std::chrono::seconds(5));
  }

private:
  XSession() = default;

  TempDir dir;
  std::unique_ptr<Child> server;
  std::string display;
};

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
  Display* get() const { return connection; }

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
    auto deadline = XClock::now() + std::chrono::seconds(5);
    while (XClock::now() < deadline) {
      seen = pixel(window, x, y);
      if (seen == colour) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

  bool is_viewable(unsigned long window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(connection, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  // Waits until the window is viewable (mapped on screen) again.
  bool await_viewable(unsigned long window) {
    auto deadline = XClock::now() + std::chrono::seconds(5);
    while (XClock::now() < deadline) {
      if (is_viewable(window)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // From now on, the client messages that programs send to the root window
  // for a window manager (_NET_ACTIVE_WINDOW …) reach this connection.
  void watch_root_messages() {
    XSelectInput(connection, DefaultRootWindow(connection), SubstructureNotifyMask);
    XSync(connection, False);
  }

  // Waits for a client message of the type about the window, sent to the root.
  bool await_root_message(const char* type, unsigned long window) {
    Atom wanted = XInternAtom(connection, type, False);
    auto deadline = XClock::now() + std::chrono::seconds(5);
    while (XClock::now() < deadline) {
      while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == ClientMessage && event.xclient.message_type == wanted && event.xclient.window == window) {
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

private:
  Display* connection;
};

// Owns the CLIPBOARD selection with a text, as a program the person copied
// from would, and hands it to every program that asks, on a thread of its own
// with a connection of its own, until dropped.
class ClipboardOwner {
public:
  ClipboardOwner(const std::string& display, std::string text) : connection(XOpenDisplay(display.c_str())) {
    if (connection == nullptr) {
      return;
    }
    window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(connection, "CLIPBOARD", False);
    utf8 = XInternAtom(connection, "UTF8_STRING", False);
    targets = XInternAtom(connection, "TARGETS", False);
    XSetSelectionOwner(connection, clipboard, window, CurrentTime);
    XSync(connection, False);
    owning = XGetSelectionOwner(connection, clipboard) == window;
    held = std::move(text);
    server = std::thread([this] { serve(); });
  }
  ~ClipboardOwner() {
    stopping.store(true);
    if (server.joinable()) {
      server.join();
    }
    if (connection != nullptr) {
      XDestroyWindow(connection, window);
      XCloseDisplay(connection);
    }
  }
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  bool owns_from_start() const { return owning; }
  // Whether another program has taken the clipboard since.
  bool lost() const { return lost_it.load(); }
  // Requests for the text that were answered.
  int served() const { return served_count.load(); }

private:
  void serve() {
    int fd = ConnectionNumber(connection);
    while (!stopping.load()) {
      while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == SelectionClear) {
          lost_it.store(true);
        } else if (event.type == SelectionRequest) {
          answer(event.xselectionrequest);
        }
      }
      pollfd ready{fd, POLLIN, 0};
      ::poll(&ready, 1, 20);
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property == 0 ? request.target : request.property;
    if (request.target == targets) {
      Atom offered[] = {targets, utf8, XA_STRING};
      XChangeProperty(connection,
                      request.requestor,
                      reply.property,
                      XA_ATOM,
                      32,
                      PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered),
                      3);
    } else if (request.target == utf8 || request.target == XA_STRING) {
      XChangeProperty(connection,
                      request.requestor,
                      reply.property,
                      request.target,
                      8,
                      PropModeReplace,
                      reinterpret_cast<const unsigned char*>(held.data()),
                      static_cast<int>(held.size()));
      served_count.fetch_add(1);
    } else {
      reply.property = 0;
    }
    XSendEvent(connection, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(connection);
  }

  Display* connection;
  Window window = 0;
  Atom clipboard = 0;
  Atom utf8 = 0;
  Atom targets = 0;
  std::string held;
  bool owning = false;
  std::atomic<bool> stopping{false};
  std::atomic<bool> lost_it{false};
  std::atomic<int> served_count{0};
  std::thread server;
};

} // namespace kavo_test

#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
