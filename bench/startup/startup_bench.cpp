// Cold start of the Settings program to its first drawn frame, under an Xvfb
// of its own (1600 × 1000, no window manager), beside the floor of its stack:
// a bare SDL2 + Cairo + Pango window drawing one line of text. Each iteration
// is a pair: both started as new processes with fresh folders, one after the
// other, the first of the pair taking turns; a window is drawn when it is
// mapped (both map their window only once its first frame is in it).
// Reported as medians: the time to the first frame of each, the ratio of the
// pairs (and its spread), and the peak resident memory at the first frame.
// A second benchmark opens every section through the agent bridge after the
// first frame and reports the peak resident memory then.
//
// Run by hand, in an optimised tree (see CMakeLists.txt here).

#include "section_list/settings_section.hpp"

#include <kavo_test/temp_dir.hpp>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int pairs = 7;
constexpr int section_rounds = 3;

struct Start {
  double seconds = 0.0;
  // The process's peak resident memory when its window was mapped.
  double peak_at_frame_mib = 0.0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The peak resident memory of a running process so far (VmHWM), in MiB.
double peak_so_far(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      return std::stod(line.substr(6)) / 1024.0;
    }
  }
  return 0.0;
}

std::optional<pid_t> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 3);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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
  int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    return std::nullopt;
  }
  return pid;
}

// Ends the process (SIGTERM, SIGKILL if it lingers) and answers its peak
// resident memory in MiB.
double stop(pid_t pid) {
  kill(pid, SIGTERM);
  rusage usage{};
  int status = 0;
  auto deadline = Clock::now() + 5s;
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(2000);
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The program measured: this tree's, or another build of it named by
// STARTUP_BENCH_PROGRAM (to set an older build beside a newer one).
std::string settings_program() {
  const char* other = std::getenv("STARTUP_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? other : KAVO_SETTINGS_PROGRAM;
}

// An Xvfb on a free display, with a connection that hears top-level windows
// being mapped.
class VirtualScreen {
public:
  VirtualScreen() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return;
    }
    auto pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                     {"PATH=/usr/bin:/bin"},
                     fds[1]);
    close(fds[1]);
    if (!pid) {
      close(fds[0]);
      return;
    }
    server = *pid;
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    name = ":" + number;
    connection = number.empty() ? nullptr : XOpenDisplay(name.c_str());
    if (connection != nullptr) {
      XSelectInput(connection, DefaultRootWindow(connection), SubstructureNotifyMask);
      XSync(connection, False);
    }
  }
  ~VirtualScreen() {
    if (connection != nullptr) {
      XCloseDisplay(connection);
    }
    if (server > 0) {
      stop(server);
    }
  }
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  bool ready() const { return connection != nullptr; }
  const std::string& display() const { return name; }

  // Forgets what was heard before.
  void drain() {
    XSync(connection, False);
    while (XPending(connection) > 0) {
      XEvent event;
      XNextEvent(connection, &event);
    }
  }

  // Waits until a top-level window is mapped; false at the deadline.
  bool await_map(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == MapNotify) {
          return true;
        }
      }
      pollfd ready{ConnectionNumber(connection), POLLIN, 0};
      poll(&ready, 1, 5);
    }
    return false;
  }

private:
  pid_t server = -1;
  std::string name;
  Display* connection = nullptr;
};

// The environment of a started program: this one's, on the virtual screen,
// with its own folders and no bus, headless flags and scale of the host.
std::vector<std::string> program_environment(const std::string& display, const kavo_test::TempDir& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name.starts_with("KAVO_") || name.starts_with("XDG_") || name.starts_with("DBUS_") || name == "HOME" ||
        name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" || name == "XAUTHORITY") {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("HOME=" + home.path().string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_STATE_HOME=" + (home / "state").string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_RUNTIME_DIR=" + home.path().string());
  std::string no_bus = "unix:path=" + (home / "no-bus").string();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + no_bus);
  env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + no_bus);
  return env;
}

// A started program whose window is on screen; ended when dropped.
struct Running {
  pid_t pid = -1;
  Start start;
  Running(pid_t pid, Start start) : pid(pid), start(start) {}
  Running(Running&& other) noexcept : pid(std::exchange(other.pid, -1)), start(other.start) {}
  Running& operator=(Running&&) = delete;
  ~Running() {
    if (pid > 0) {
      stop(pid);
    }
  }
};

std::optional<Running>
start_to_first_frame(VirtualScreen& screen, const std::string& program, const std::vector<std::string>& env) {
  screen.drain();
  auto began = Clock::now();
  auto pid = spawn({program}, env, -1);
  if (!pid) {
    return std::nullopt;
  }
  bool drawn = screen.await_map(began + 20s);
  auto seconds = std::chrono::duration<double>(Clock::now() - began).count();
  Running running(*pid, Start{seconds, peak_so_far(*pid)});
  if (!drawn) {
    return std::nullopt;
  }
  return running;
}

// A cold start with folders of its own, fresh each time.
std::optional<Start> cold_start(VirtualScreen& screen, const std::string& program) {
  kavo_test::TempDir home;
  auto running = start_to_first_frame(screen, program, program_environment(screen.display(), home));
  if (!running) {
    return std::nullopt;
  }
  return running->start;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) {
  VirtualScreen screen;
  if (!screen.ready()) {
    state.SkipWithError("no Xvfb (scripts/test installs it)");
    return;
  }
  // One start of each first, so that both find the libraries and fonts in
  // the page cache.
  if (!cold_start(screen, settings_program()) || !cold_start(screen, KAVO_FLOOR_PROGRAM)) {
    state.SkipWithError("a program did not show its window");
    return;
  }
  std::vector<double> program_s;
  std::vector<double> floor_s;
  std::vector<double> ratios;
  std::vector<double> program_mib;
  std::vector<double> floor_mib;
  bool floor_first = false;
  for (auto _ : state) {
    std::optional<Start> program;
    std::optional<Start> floor;
    if (floor_first) {
      floor = cold_start(screen, KAVO_FLOOR_PROGRAM);
      program = cold_start(screen, settings_program());
    } else {
      program = cold_start(screen, settings_program());
      floor = cold_start(screen, KAVO_FLOOR_PROGRAM);
    }
    floor_first = !floor_first;
    if (!program || !floor) {
      state.SkipWithError("a program did not show its window");
      return;
    }
    state.SetIterationTime(program->seconds);
    program_s.push_back(program->seconds);
    floor_s.push_back(floor->seconds);
    ratios.push_back(program->seconds / floor->seconds);
    program_mib.push_back(program->peak_at_frame_mib);
    floor_mib.push_back(floor->peak_at_frame_mib);
  }
  state.counters["settings_first_frame_s"] = median(program_s);
  state.counters["floor_first_frame_s"] = median(floor_s);
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["settings_peak_at_frame_MiB"] = median(program_mib);
  state.counters["floor_peak_at_frame_MiB"] = median(floor_mib);
}

// Runs kavo-settings-ctl with the program's environment; true when it
// succeeded.
bool control(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{KAVO_SETTINGS_CTL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pid = spawn(argv, env, -1);
  int status = 0;
  return pid && waitpid(*pid, &status, 0) == *pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// After the first frame, every section opened in sidebar order as a person
// would, each given time to load and draw its page: the peak resident
// memory at the first frame and at the end.
void BM_PeakAfterEverySection(benchmark::State& state) {
  VirtualScreen screen;
  if (!screen.ready()) {
    state.SkipWithError("no Xvfb (scripts/test installs it)");
    return;
  }
  std::vector<double> at_frame;
  std::vector<double> after_sections;
  for (auto _ : state) {
    kavo_test::TempDir home;
    auto env = program_environment(screen.display(), home);
    auto running = start_to_first_frame(screen, settings_program(), env);
    if (!running) {
      state.SkipWithError("the program did not show its window");
      return;
    }
    auto socket = home / "kavo-settings" / "agent.sock";
    auto deadline = Clock::now() + 10s;
    while (!std::filesystem::exists(socket) && Clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    for (auto section : settings::SIDEBAR_ORDER) {
      if (!control({"invoke", "settings.section:" + std::string(section.id()), "open"}, env)) {
        state.SkipWithError("a section did not open through the agent bridge");
        return;
      }
      std::this_thread::sleep_for(250ms);
    }
    std::this_thread::sleep_for(1s);
    at_frame.push_back(running->start.peak_at_frame_mib);
    after_sections.push_back(peak_so_far(running->pid));
  }
  state.counters["settings_peak_at_frame_MiB"] = median(at_frame);
  state.counters["settings_peak_after_every_section_MiB"] = median(after_sections);
}

BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(pairs);
BENCHMARK(BM_PeakAfterEverySection)->Unit(benchmark::kMillisecond)->Iterations(section_rounds);

} // namespace
