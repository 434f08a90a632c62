// The window under a real X server: the test starts its own Xvfb on a free
// display, runs the probe program (platform/tests/kavo_ui_window) there
// through the launcher, finds its window by class, clicks, types and resizes
// through the X server with xdotool, reads the window's pixels back, and
// closes it as a window manager would (WM_DELETE_WINDOW), from the keyboard,
// or by destroying it from outside.

#include <kavo_test/x_session.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kavo_test::Child;
using kavo_test::read_file;
using kavo_test::shell_value;
using kavo_test::XConnection;
using kavo_test::XSession;

#ifndef KAVO_UI_WINDOW_PROBE
#error "the build names the probe program"
#endif

constexpr const char* probe_class = "so.kavo.window-probe";
constexpr const char* probe_title = "Window Probe";

// A probe running under a fresh virtual X server, its window found.
struct ProbeUnderX {
  std::unique_ptr<XSession> x;
  // Open from the start: the server forgets its properties when its last
  // client leaves.
  std::unique_ptr<XConnection> connection;
  std::unique_ptr<Child> probe;
  std::string id;
  unsigned long window = 0;

  std::filesystem::path log() const { return *x / "probe.log"; }
};

// Starts the probe; the test fails (and the fixture is left empty) when
// the server or the window does not come up.
void start_probe(ProbeUnderX& run, const std::string& resources = {}) {
  std::string why;
  run.x = XSession::start(why);
  ASSERT_NE(run.x, nullptr) << why;
  run.connection = std::make_unique<XConnection>(run.x->display_name());
  ASSERT_TRUE(run.connection->open());
  if (!resources.empty()) {
    run.connection->set_resources(resources);
  }
  run.probe = Child::start({KAVO_UI_WINDOW_PROBE}, run.x->environment(), 1, run.log());
  ASSERT_NE(run.probe, nullptr);
  auto found = run.x->find_window(probe_class);
  ASSERT_TRUE(found.has_value()) << "no window of class " << probe_class
                                 << "; the probe said: " << read_file(run.log());
  run.id = *found;
  run.window = std::stoul(run.id);
}

#define SKIP_WITHOUT_X_TOOLS()                                                                                         \
  if (!kavo_test::x_tools_installed()) {                                                                               \
    GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/test installs them)";                                 \
  }

TEST(WindowUnderX, OpensDrawsTakesInputResizesAndClosesOnRequest) {
  SKIP_WITHOUT_X_TOOLS();
  ProbeUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_probe(run));

  auto geometry = run.x->xdotool({"getwindowgeometry", "--shell", run.id});
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(shell_value(*geometry, "WIDTH"), 640);
  EXPECT_EQ(shell_value(*geometry, "HEIGHT"), 400);
  // Centred on the 1600 × 1000 screen with no window manager to place it.
  EXPECT_EQ(shell_value(*geometry, "X"), 480);
  EXPECT_EQ(shell_value(*geometry, "Y"), 300);
  EXPECT_EQ(run.x->xdotool({"getwindowname", run.id}), std::string(probe_title) + "\n")
      << "the title is the root's accessible name";

  EXPECT_TRUE(run.probe->expect_line("layout 640 400", Clock::now() + 5s)) << read_file(run.log());

  XConnection& x = *run.connection;
  constexpr unsigned long background = 0x202830;
  constexpr unsigned long button = 0x2060F0;
  constexpr unsigned long clicked_button = 0x20C040;
  EXPECT_EQ(x.await_pixel(run.window, 10, 300, background), background);
  EXPECT_EQ(x.await_pixel(run.window, 45, 95, button), button);

  ASSERT_TRUE(run.x->xdotool({"mousemove", "--window", run.id, "120", "70", "click", "1"}));
  EXPECT_TRUE(run.probe->expect_line("clicked 1", Clock::now() + 5s)) << read_file(run.log());
  EXPECT_EQ(x.await_pixel(run.window, 45, 95, clicked_button), clicked_button) << "the click is drawn";

  ASSERT_TRUE(run.x->xdotool({"windowfocus", "--sync", run.id, "key", "Return", "type", "a"}));
  EXPECT_TRUE(run.probe->expect_line("key 14 0 ", Clock::now() + 5s)) << read_file(run.log());
  EXPECT_TRUE(run.probe->expect_line("text a", Clock::now() + 5s)) << read_file(run.log());

  ASSERT_TRUE(run.x->xdotool({"windowsize", run.id, "800", "500"}));
  EXPECT_TRUE(run.probe->expect_line("layout 800 500", Clock::now() + 5s)) << read_file(run.log());
  EXPECT_EQ(x.await_pixel(run.window, 790, 490, background), background) << "the larger window is drawn";

  x.request_close(run.window);
  auto status = run.probe->wait_exit(Clock::now() + 10s);
  ASSERT_TRUE(status.has_value()) << "the probe did not close";
  EXPECT_EQ(*status, 0) << read_file(run.log());
}

// The milliseconds of the first "late <what> N" line the probe tells.
std::optional<long> lateness(Child& probe, const std::string& what) {
  const std::string prefix = "late " + what + " ";
  while (auto line = probe.read_line(Clock::now() + 5s)) {
    if (line->starts_with(prefix)) {
      return std::stol(line->substr(prefix.size()));
    }
  }
  return std::nullopt;
}

// A press and a key the person made while the program could not look (held
// as a frame that takes long would hold it) keep the moment they were made,
// as the X server stamped them, not the moment the program took them.
TEST(WindowUnderX, InputKeepsTheMomentItWasMadeWhenTheProgramTakesItLate) {
  SKIP_WITHOUT_X_TOOLS();
  ProbeUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_probe(run));
  EXPECT_TRUE(run.probe->expect_line("layout 640 400", Clock::now() + 5s)) << read_file(run.log());
  ASSERT_TRUE(run.x->xdotool({"windowfocus", "--sync", run.id, "mousemove", "--window", run.id, "300", "300"}));

  ASSERT_TRUE(run.probe->signal(SIGSTOP));
  const auto held = Clock::now();
  const bool sent = run.x->xdotool({"click", "1", "key", "Return"}).has_value();
  // Held on after the input was sent; the server has taken it by then.
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(run.probe->signal(SIGCONT));
  ASSERT_TRUE(sent);

  for (const char* what : {"press", "key"}) {
    SCOPED_TRACE(what);
    auto late = lateness(*run.probe, what);
    ASSERT_TRUE(late.has_value()) << read_file(run.log());
    const auto since_held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - held);
    EXPECT_LE(*late, since_held.count()) << "not made before it was sent";
    EXPECT_GE(*late, 300) << "made while the program was held, not when it took it";
  }
}

// The desktop's Xft.dpi scales the window before it is first shown: at 144
// dpi the 640 × 400 probe opens at 960 × 600, centred.
TEST(WindowUnderX, OpensAtTheScaleOfTheServersXftDpi) {
  SKIP_WITHOUT_X_TOOLS();
  ProbeUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_probe(run, "Xcursor.size:\t24\nXft.dpi:\t144\n"));
  auto geometry = run.x->xdotool({"getwindowgeometry", "--shell", run.id});
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(shell_value(*geometry, "WIDTH"), 960);
  EXPECT_EQ(shell_value(*geometry, "HEIGHT"), 600);
  EXPECT_EQ(shell_value(*geometry, "X"), 320);
  EXPECT_EQ(shell_value(*geometry, "Y"), 200);
  EXPECT_TRUE(run.probe->expect_line("layout 640 400", Clock::now() + 5s)) << read_file(run.log());
}

// However the window goes, the program ends with 0 and takes its agent
// socket with it; a window destroyed by another client is no X error that
// ends the process.
struct Closing {
  std::string name;
  // The window's id goes where the arguments say "ID".
  std::vector<std::string> xdotool;
};

class WindowClosing : public ::testing::TestWithParam<Closing> {};

TEST_P(WindowClosing, EndsCleanlyWhenClosedFromTheKeyboardOrDestroyedFromOutside) {
  SKIP_WITHOUT_X_TOOLS();
  const Closing& c = GetParam();
  ProbeUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_probe(run));
  EXPECT_TRUE(run.probe->expect_line("layout 640 400", Clock::now() + 5s)) << read_file(run.log());
  auto deadline = Clock::now() + 5s;
  while (!std::filesystem::exists(run.x->socket()) && Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(std::filesystem::exists(run.x->socket())) << "the agent socket was never opened";
  std::vector<std::string> args = c.xdotool;
  std::replace(args.begin(), args.end(), std::string("ID"), run.id);
  ASSERT_TRUE(run.x->xdotool(args));
  auto status = run.probe->wait_exit(Clock::now() + 10s);
  ASSERT_TRUE(status.has_value()) << "the probe did not end; it said: " << read_file(run.log());
  EXPECT_EQ(*status, 0) << read_file(run.log());
  EXPECT_FALSE(std::filesystem::exists(run.x->socket())) << "the socket was left behind";
}

INSTANTIATE_TEST_SUITE_P(Ways,
                         WindowClosing,
                         ::testing::Values(Closing{"CtrlQ", {"windowfocus", "--sync", "ID", "key", "ctrl+q"}},
                                           Closing{"CtrlW", {"windowfocus", "--sync", "ID", "key", "ctrl+w"}},
                                           Closing{"WindowClose", {"windowclose", "ID"}}),
                         [](const ::testing::TestParamInfo<Closing>& info) { return info.param.name; });

} // namespace
