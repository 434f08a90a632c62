/*
 * Tests the start and end of a program: building the app from its LaunchDescription, reading the
 * environment, handing over to an instance that already runs, taking a screenshot, and letting
 * file writes land at close. Most tests fill a LaunchEnvironment by hand and pass it with a
 * description to launch::run, then check the exit code, the captured log or the file left behind.
 * Helper types hold a write at a chosen step or answer on a socket from a second thread, so the
 * timing cases depend on handshakes between threads rather than on sleeps.
 */
#include "test_widgets.hpp"

#include <atomic_file/atomic_file.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/text.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>
#include <unix_socket/socket_address.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace kavo_ui;
using kavo_test::ScopedEnv;
using kavo_test::TempDir;

// A card with a title and a button-like pill on a window-filling root.
class Scenery : public test::Box {
public:
  Scenery() : Box("root", std::make_shared<test::Journal>(), test::fill_column()) {}

  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext&) override {
    scene.fill(transform, rect, Brush(theme.colors.background));
    // The card keeps a margin of 24 on each side: with the root 480 wide, it runs from x = 24 to x
    // = 456.
    RoundedRect card{Rect{24, 24, rect.x1 - 24, 160}, theme.corner_radius};
    scene.fill(transform, card, Brush(theme.colors.surface_raised));
    text.set_transform(transform);
    text.draw_text("Settings", 20, theme.colors.text_primary, Point{44, 44});
    text.draw_text("A settled frame of the headless loop", 13, theme.colors.text_secondary, Point{44, 80});
    scene.fill(transform, RoundedRect{Rect{44, 112, 164, 144}, 16}, Brush(theme.colors.accent));
    text.draw_text("Apply", 14, theme.colors.on_accent(), Point{84, 119});
  }
};

LaunchDescription scenery() {
  LaunchDescription d = test::describe(std::make_unique<Scenery>());
  d.default_window_size = [] { return WindowSize{480, 200}; };
  return d;
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Reads just the first 24 bytes: the 8-byte signature, the length and type of the first chunk,
// then the width at offset 16 and the height at 20. A missing file, a shorter one or a wrong
// signature gives nullopt. The pixel data is not looked at.
std::optional<PngSize> png_size(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
    return std::nullopt;
  }
  const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(signature.begin(), signature.end(), head.begin())) {
    return std::nullopt;
  }
  auto be32 = [&](std::size_t at) {
    // PNG stores numbers with the highest byte first. The bytes 00 00 01 E0 give 1 * 256 + 224 =
    // 480. Each byte is widened before its shift, so a high bit in the first one cannot run into
    // the sign of an int.
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) | (std::uint32_t{head[at + 2]} << 8) |
           std::uint32_t{head[at + 3]};
  };
  return PngSize{be32(16), be32(20)};
}

TEST(Launch, BuildsTheRootFirstThenRegistersActions) {
  std::vector<std::string> order;
  LaunchDescription d;
  d.app_id = "so.kavo.settings";
  d.app_factory = [&] {
    order.push_back("factory");
    return std::make_unique<test::Box>("root", std::make_shared<test::Journal>());
  };
  d.register_actions = [&](App& app) {
    order.push_back("register " + app.app_id());
    // Read back through built->app below, which shows that the registration worked on the very app
    // that build_app returns.
    app.flag_a = 1;
  };
  auto built = launch::build_app(d);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(order, (std::vector<std::string>{"factory", "register so.kavo.settings"}));
  EXPECT_EQ(built->app->flag_a, 1);

  LaunchDescription empty;
  EXPECT_EQ(launch::build_app(empty).error(), "the launch description has no application factory");
}

// What the window took is written before the process ends: a closing
// program waits for the writes still queued, and names each file whose write
// it had to leave.
TEST(Launch, AClosingProgramLetsItsWritesLandAndNamesAFileWhoseWriteItHadToCut) {
  TempDir dir;
  const auto settings = dir.path() / "settings.json";
  {
    // The inner block ends the disk and the capture before the file is read back at the end of the
    // test.
    kavo_test::SlowDisk disk;
    ASSERT_TRUE(file_writer::write(settings, "taken\n"));
    ASSERT_TRUE(disk.reached(1));
    logging::Capture capture;
    // No time to wait while the disk still holds the write, so the call has to give up and log the
    // path.
    EXPECT_FALSE(launch::let_writes_land(std::chrono::milliseconds(0)));
    auto cut = capture.with_message(launch::write_cut_at_close);
    ASSERT_EQ(cut.size(), 1U);
    EXPECT_EQ(*cut.front().field("path"), settings.string());

    capture.clear();
    // Opened from a second thread, because let_writes_land blocks this one. The jthread is
    // declared after the disk, so it is joined before the disk it refers to is destroyed.
    std::jthread letting_go([&disk] { disk.open(); });
    EXPECT_TRUE(launch::let_writes_land(kavo_test::SlowDisk::patience));
    EXPECT_TRUE(capture.with_message(launch::write_cut_at_close).empty());
  }
  EXPECT_EQ(stored_file::read(settings).value_or(""), "taken\n");
}

// Holds every write of one file on the writer's thread right after its
// rename, until the test lets go (or the gate goes).
class AfterRename {
public:
  // The observer captures this, so the gate must stay at one address for as long as it is
  // installed; that is why copying is deleted.
  explicit AfterRename(std::filesystem::path file) : file(std::move(file)) {
    atomic_file::set_step_observer([this](atomic_file::Step step, const std::filesystem::path& path) {
      // Other steps and other files pass straight through; only the rename of the watched file
      // stops.
      if (step != atomic_file::Step::renamed || path != this->file) {
        return;
      }
      std::unique_lock guard(lock);
      reached = true;
      changed.notify_all();
      // The wait gives up the lock while it sleeps, so the test thread can enter
      // wait_until_reached and release. Once released is set it stays set, and later writes of the
      // file pass without stopping.
      changed.wait(guard, [this] { return released; });
    });
  }
  AfterRename(const AfterRename&) = delete;
  AfterRename& operator=(const AfterRename&) = delete;
  // The order matters. The held write is let go first, then the writer gets time to finish, and
  // only then is the observer removed, so that the writer's thread is not still using the mutex
  // and the condition when they are destroyed.
  ~AfterRename() {
    release();
    (void)file_writer::wait_idle(kavo_test::SlowDisk::patience);
    atomic_file::set_step_observer(nullptr);
  }

  // Gives false when the write has not come to its rename within the patience, so a stuck writer
  // fails the test instead of hanging it.
  bool wait_until_reached() {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, kavo_test::SlowDisk::patience, [this] { return reached; });
  }
  void release() {
    std::lock_guard guard(lock);
    released = true;
    changed.notify_all();
  }

private:
  std::filesystem::path file;
  std::mutex lock;
  std::condition_variable changed;
  bool reached = false;
  bool released = false;
};

// The log says what a file whose write was cut holds: after the rename the
// new content is there, only its folder's flush is missing.
TEST(Launch, AWriteCutAfterItsRenameIsNamedWithTheNewContentInPlace) {
  TempDir dir;
  const auto settings = dir.path() / "settings.json";
  kavo_test::SlowDisk disk;
  // Opened before the write starts, so the gate below is what holds the write, after its rename.
  disk.open();
  {
    AfterRename gate(settings);
    ASSERT_TRUE(file_writer::write(settings, "taken\n"));
    ASSERT_TRUE(gate.wait_until_reached());
    logging::Capture capture;
    EXPECT_FALSE(launch::let_writes_land(std::chrono::milliseconds(0)));
    auto cut = capture.with_message(launch::write_cut_after_rename);
    ASSERT_EQ(cut.size(), 1U);
    EXPECT_EQ(*cut.front().field("path"), settings.string());
    EXPECT_TRUE(capture.with_message(launch::write_cut_at_close).empty());
    // Read while the writer's thread still stands at the gate, so the content is there before the
    // write as a whole has finished.
    EXPECT_EQ(stored_file::read(settings).value_or(""), "taken\n") << "as the log says";
  }
  // The gate is gone by now and has let the write go, so nothing is left to cut.
  EXPECT_TRUE(launch::let_writes_land(kavo_test::SlowDisk::patience));
}

TEST(Launch, StartsWithTheDescriptionsWindowSize) {
  LaunchDescription d;
  EXPECT_EQ(launch::initial_size(d), (SurfaceSize{1280, 800, 1.0}));
  // One zero side rejects the whole size: the result is 1280 by 800, not 1024 by 800.
  d.default_window_size = [] { return WindowSize{1024, 0}; };
  EXPECT_EQ(launch::initial_size(d), (SurfaceSize{1280, 800, 1.0}));
  d.default_window_size = [] { return WindowSize{1024, 768}; };
  EXPECT_EQ(launch::initial_size(d), (SurfaceSize{1024, 768, 1.0}));
}

TEST(Launch, ReadsItsEnvironment) {
  struct Case {
    std::string name;
    std::optional<std::string> headless;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    std::optional<std::string> screenshot;
    bool want_headless;
    bool want_display;
    bool want_screenshot;
  };
  std::vector<Case> cases = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, false},
      {"headless and an X display", "1", ":0", std::nullopt, std::nullopt, true, true, false},
      {"headless other than 1 is off", "0", std::nullopt, "wayland-0", std::nullopt, false, true, false},
      {"empty values are unset", "", "", "", "", false, false, false},
      {"a screenshot", std::nullopt, std::nullopt, std::nullopt, "/tmp/x.png", false, false, true},
  };
  for (const auto& c : cases) {
    // These live for one pass of the loop, and each case names all four variables, so neither the
    // caller's environment nor the case before can change a result.
    ScopedEnv headless("KAVO_UI_HEADLESS", c.headless);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv screenshot("KAVO_UI_SCREENSHOT", c.screenshot);
    ScopedEnv socket("KAVO_SETTINGS_SOCKET", "/tmp/kavo-launch-test/agent.sock");
    auto env = launch::LaunchEnvironment::from_process();
    EXPECT_EQ(env.headless, c.want_headless) << c.name;
    EXPECT_EQ(env.display_available, c.want_display) << c.name;
    EXPECT_EQ(env.screenshot.has_value(), c.want_screenshot) << c.name;
    EXPECT_EQ(env.agent_socket, "/tmp/kavo-launch-test/agent.sock") << c.name;
  }
}

// A stand-in for a running instance on a socket of the test's own: it
// answers every request line with `answer` (none: it reads and stays silent)
// and keeps the lines it got.
class RunningInstanceStandIn {
public:
  RunningInstanceStandIn(std::filesystem::path path, std::optional<std::string> answer)
      : path(std::move(path)), answer(std::move(answer)) {
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::filesystem::create_directories(this->path.parent_path());
    auto address = unix_socket::SocketAddress::of(this->path);
    // The outcome is kept in a field because a constructor cannot use ASSERT; the test checks it
    // before it goes on. The thread starts only on success, and finish copes with there being
    // none.
    bound = address && ::bind(listener, address->get(), address->size()) == 0 && ::listen(listener, 4) == 0;
    if (bound) {
      server = std::thread([this] { serve(); });
    }
  }
  ~RunningInstanceStandIn() {
    finish();
    ::close(listener);
  }

  // Stops listening and answers the request lines it got.
  std::vector<std::string> finish() {
    ::shutdown(listener, SHUT_RDWR);
    // The shutdown above wakes a thread still blocked in accept4, so the join ends even when
    // nobody ever connected. The destructor calls finish again after a test did; the thread is no
    // longer joinable then, and the call just returns the lines. They need no lock, as they are
    // read after the join.
    if (server.joinable()) {
      server.join();
    }
    return requests;
  }

  bool bound = false;

private:
  // Serves a single connection and then ends, so a second connection would get no answer.
  void serve() {
    int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      return;
    }
    std::string got;
    char chunk[256];
    ssize_t n = 0;
    // A stream may deliver the line in pieces, so it reads on until a newline has come or the peer
    // hangs up.
    while (got.find('\n') == std::string::npos && (n = ::recv(peer, chunk, sizeof chunk, 0)) > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
    }
    // Without a newline, find gives npos and substr keeps all that came.
    requests.push_back(got.substr(0, got.find('\n')));
    if (answer) {
      std::string line = *answer + "\n";
      // MSG_NOSIGNAL turns a peer that has already hung up into a failed send; a SIGPIPE would end
      // the whole test program.
      [[maybe_unused]] auto sent = ::send(peer, line.data(), line.size(), MSG_NOSIGNAL);
    } else {
      // Silent until the starter gives up and hangs up.
      while (::recv(peer, chunk, sizeof chunk, 0) > 0) {
      }
    }
    ::close(peer);
  }

  std::filesystem::path path;
  std::optional<std::string> answer;
  int listener = -1;
  std::vector<std::string> requests;
  std::thread server;
};

TEST(Launch, ASecondStartAsksTheRunningInstanceToShowItsWindowAndEndsBeforeBuildingAnything) {
  struct Case {
    std::string name;
    std::optional<std::string> answer;
    std::string said;
    // The socket's folder below the test's own.
    std::string below = "run";
  };
  // A refusal or an error answer still means that an instance runs, so each case expects exit code
  // 0 and differs only in the line said. The last case uses a folder name of 120 characters, more
  // than the 108 bytes Linux has for a socket path.
  const std::vector<Case> cases = {
      {"a window is shown",
       R"({"presented":true})",
       "so.kavo.test is already running: its window is brought to the "
       "front."},
      {"the instance has no window", R"({"presented":false})", "so.kavo.test is already running, without a window."},
      {"an instance that does not know the request",
       R"({"error":"unknown op \"present\""})",
       "so.kavo.test is already running, without a window."},
      {"an instance that does not answer", std::nullopt, "so.kavo.test is already running but did not answer in time."},
      {"a socket deeper than an address holds",
       R"({"presented":true})",
       "so.kavo.test is already running: its window is brought to the front.",
       std::string(120, 'r')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto socket = dir.path() / c.below / "agent.sock";
    RunningInstanceStandIn running(socket, c.answer);
    ASSERT_TRUE(running.bound);
    bool built = false;
    LaunchDescription d;
    d.app_id = "so.kavo.test";
    d.app_factory = [&built] {
      built = true;
      // No root widget is needed: the flag alone tells whether the factory was called.
      return std::unique_ptr<Widget>();
    };
    launch::LaunchEnvironment env;
    env.agent_socket = socket;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(launch::run(std::move(d), env), 0);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, c.said + "\n");
    EXPECT_FALSE(built) << "nothing is built for a second start";
    // finish joins the serving thread first, so the request is complete when it is compared.
    EXPECT_EQ(running.finish(), std::vector<std::string>{R"({"op":"present"})"});
  }
}

TEST(Launch, ASocketLeftByAnInstanceThatEndedIsNoRunningInstance) {
  TempDir dir;
  {
    // Closing a bound socket does not remove its file. The path stays behind with nobody
    // listening, as after an instance that ended without cleaning up.
    int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = unix_socket::SocketAddress::of(dir / "agent.sock");
    ASSERT_TRUE(address) << address.error();
    ASSERT_EQ(::bind(left, address->get(), address->size()), 0);
    ::close(left);
  }
  EXPECT_FALSE(launch::present_running_instance(dir / "agent.sock").has_value());
  EXPECT_FALSE(launch::present_running_instance(dir / "missing.sock").has_value());

  bool built = false;
  LaunchDescription d;
  d.app_factory = [&built] {
    built = true;
    return std::unique_ptr<Widget>();
  };
  launch::LaunchEnvironment env;
  env.agent_socket = dir / "agent.sock";
  logging::Capture capture;
  // The exit code 1 comes from the factory giving no root. That the factory ran at all shows that
  // the dead socket did not stop the start.
  EXPECT_EQ(launch::run(std::move(d), env), 1);
  EXPECT_TRUE(built) << "the start goes on";
}

TEST(Launch, AScreenshotRunWritesThePngAndSucceeds) {
  TempDir dir;
  launch::LaunchEnvironment env;
  env.screenshot = dir / "frame.png";
  EXPECT_EQ(launch::run(scenery(), env), 0);
  auto size = png_size(dir / "frame.png");
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 480U);
  EXPECT_EQ(size->height, 200U);
}

TEST(Launch, AScreenshotThatCannotBeWrittenFails) {
  TempDir dir;
  launch::LaunchEnvironment env;
  // The folder "missing" is never made, so the file cannot be created there.
  env.screenshot = dir / "missing" / "frame.png";
  logging::Capture capture;
  EXPECT_EQ(launch::run(scenery(), env), 1);
  EXPECT_EQ(capture.with_message("could not write the screenshot").size(), 1U);
}

TEST(Launch, ADisplayThatRefusesTheWindowEndsTheRunWithAnError) {
  // Nothing listens on this display, so the window cannot open; the run must
  // not carry on unseen.
  ScopedEnv display("DISPLAY", ":64999");
  // With Wayland unset and SDL held to x11, the refusing display is the only one it can try.
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  launch::LaunchEnvironment env;
  // Set by hand, since this environment is not read from the process; the DISPLAY above is there
  // for SDL.
  env.display_available = true;
  logging::Capture capture;
  EXPECT_EQ(launch::run(scenery(), env), 1);
  EXPECT_EQ(capture.with_message("could not open a window").size(), 1U);
}

TEST(Launch, AnApplicationWithoutARootDoesNotStart) {
  LaunchDescription d;
  d.app_factory = [] { return std::unique_ptr<Widget>(); };
  logging::Capture capture;
  EXPECT_EQ(launch::run(std::move(d), launch::LaunchEnvironment{}), 1);
  auto events = capture.with_message("could not start the application");
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(*events[0].field("error"), "the application factory gave no root widget");
}

TEST(LaunchDeathTest, RunOrExitEndsTheProcessAfterTheScreenshot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test runs this body again in a new process, which must write
  // where the first one looks: the path travels in the environment.
  constexpr const char* inherited = "KAVO_UI_LAUNCH_TEST_PNG";
  std::optional<TempDir> dir;
  std::string path;
  // The first process finds no path, makes the folder and keeps it until the last check. The new
  // process finds the path and makes no folder of its own.
  if (const char* given = std::getenv(inherited)) {
    path = given;
  } else {
    dir.emplace();
    path = (*dir / "exit.png").string();
  }
  // Must be set before EXPECT_EXIT, since the new process inherits the environment as it stands at
  // that moment.
  ScopedEnv marker(inherited, path);
  ScopedEnv screenshot("KAVO_UI_SCREENSHOT", path);
  ScopedEnv headless("KAVO_UI_HEADLESS", "1");
  EXPECT_EXIT(launch::run_or_exit(scenery()), ::testing::ExitedWithCode(0), "");
  // Reached in the first process only; the new one has ended inside run_or_exit.
  EXPECT_TRUE(png_size(path).has_value());
}

} // namespace
