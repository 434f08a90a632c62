// The window on SDL's dummy video driver (no display needed): its size and
// scale, its waiting and waking, frames drawn only when they change, the
// idle loop, and the launcher's windowed road. Input mapping is in
// window_input_test.cpp, the window under a real X server in
// window_xvfb_test.cpp.

#include "test_widgets.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/window.hpp>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;
using kavo_test::ScopedEnv;

// The variable wins when it is a whole positive number, and is then held between 0.5 and 4.
// Otherwise the scale is Xft.dpi divided by 96 and rounded to a quarter: 144 / 96 = 1.5, while 101
// / 96 = 1.05 becomes 1.0. With neither value usable the scale is 1.0.
TEST(WindowScale, FollowsTheVariableThenXftDpi) {
  struct Case {
    std::string name;
    std::optional<std::string> variable;
    std::optional<std::string> resources;
    double scale;
  };
  std::vector<Case> cases = {
      {"nothing known", std::nullopt, std::nullopt, 1.0},
      {"the variable", "2", std::nullopt, 2.0},
      {"the variable over Xft.dpi", "1.5", "Xft.dpi:\t192\n", 1.5},
      {"a variable that is no number falls back to Xft.dpi", "big", "Xft.dpi:\t192\n", 2.0},
      {"a variable with trailing text is no number", "2x", std::nullopt, 1.0},
      {"a zero or negative variable is ignored", "0", std::nullopt, 1.0},
      {"a huge variable is held at 4", "100", std::nullopt, 4.0},
      {"a tiny variable is held at 0.5", "0.1", std::nullopt, 0.5},
      {"Xft.dpi among other resources", std::nullopt, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {"Xft.dpi near 96 is unscaled", std::nullopt, "Xft.dpi: 101", 1.0},
      {"Xft.dpi rounds to a quarter", std::nullopt, "Xft.dpi:\t120\n", 1.25},
      {"no Xft.dpi among the resources", std::nullopt, "Xcursor.size:\t24\n", 1.0},
      {"an Xft.dpi that is no number", std::nullopt, "Xft.dpi:\tlots\n", 1.0},
      {"a resource that only starts like Xft.dpi", std::nullopt, "Xft.dpix:\t192\n", 1.0},
  };
  for (const auto& c : cases) {
    // The views point into the strings of the case, so they are valid as long as the case list
    // lives. An unset optional stays unset, which is how a missing variable reaches the function.
    std::optional<std::string_view> variable;
    std::optional<std::string_view> resources;
    if (c.variable) {
      variable = *c.variable;
    }
    if (c.resources) {
      resources = *c.resources;
    }
    EXPECT_DOUBLE_EQ(window_ui_scale(variable, resources), c.scale) << c.name;
  }
}

TEST(WindowPlacement, CentredInTheUsableAreaAndKeptInsideIt) {
  struct Case {
    std::string name;
    double width;
    double height;
    double scale;
    std::optional<DisplayArea> area;
    WindowPlacement placement;
  };
  // The first two numbers of a placement are the area's origin plus half the free space: on the
  // second display 1920 + (2560 - 1280) / 2 = 2560 and (1440 - 800) / 2 = 320. The last two are
  // the minimum size, 360 × 240 times the scale (540 × 360 at 1.5), which gives way to an area
  // smaller than that.
  std::vector<Case> cases = {
      {"centred on a larger screen", 1280, 800, 1.0, DisplayArea{0, 0, 1600, 1000}, {160, 100, 1280, 800, 360, 240}},
      {"fills a smaller screen", 1280, 800, 1.0, DisplayArea{0, 0, 1024, 768}, {0, 0, 1024, 768, 360, 240}},
      {"below a top panel", 1280, 800, 1.0, DisplayArea{0, 32, 1600, 968}, {160, 116, 1280, 800, 360, 240}},
      {"on a second display", 1280, 800, 1.0, DisplayArea{1920, 0, 2560, 1440}, {2560, 320, 1280, 800, 360, 240}},
      {"sized for the scale", 1280, 800, 1.5, DisplayArea{0, 0, 2560, 1440}, {320, 120, 1920, 1200, 540, 360}},
      {"never below 360 × 240", 100, 100, 1.0, DisplayArea{0, 0, 1600, 1000}, {620, 380, 360, 240, 360, 240}},
      {"a screen below 360 × 240", 1280, 800, 1.0, DisplayArea{0, 0, 320, 200}, {0, 0, 320, 200, 320, 200}},
      {"no display known", 1280, 800, 1.0, std::nullopt, {0, 0, 1280, 800, 360, 240}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_window(c.width, c.height, c.scale, c.area), c.placement) << c.name;
  }
}

// SDL's dummy video driver: a window with a framebuffer and an event queue,
// and no display.
class DummyVideo : public ::testing::Test {
protected:
  // These are fixture members so that they are in place before a test body opens a window and
  // still hold when that window is destroyed. Clearing KAVO_UI_SCALE keeps a developer's own
  // setting from changing the expected sizes.
  ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnv display{"DISPLAY", std::nullopt};
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  ScopedEnv scale{"KAVO_UI_SCALE", std::nullopt};

  // ASSERT macros need a function that returns void, so a failed open is recorded with ADD_FAILURE
  // and returned as null. Callers check for null before they use the window.
  static std::unique_ptr<Window> open(SurfaceSize size = {400, 300, 1.0}) {
    auto window = open_window("so.kavo.test", size);
    if (!window) {
      ADD_FAILURE() << window.error();
      return nullptr;
    }
    return std::move(*window);
  }
};

// Builds a new scene on each call, so two calls with one color give separate objects with equal
// content.
Scene one_fill(Color color) {
  Scene scene;
  scene.fill(Affine::identity(), Rect{10, 10, 50, 50}, Brush(color));
  return scene;
}

TEST_F(DummyVideo, OpensAtTheRequestedSizeTimesTheUiScale) {
  struct Case {
    std::string name;
    std::optional<std::string> scale_variable;
    SurfaceSize requested;
    SurfaceSize opened;
  };
  // The request is divided by its own scale, raised to the minimum, then multiplied by the UI
  // scale. 1000 × 600 at scale 2 is 500 × 300 logical; 100 × 100 is raised to 360 × 240 and
  // doubled to 720 × 480.
  std::vector<Case> cases = {
      {"unscaled", std::nullopt, {400, 300, 1.0}, {400, 300, 1.0}},
      {"a scale of 2 doubles the pixels", "2", {400, 300, 1.0}, {800, 600, 2.0}},
      {"a request at scale 2 is half as many logical pixels", std::nullopt, {1000, 600, 2.0}, {500, 300, 1.0}},
      {"never smaller than 360 × 240 logical", "2", {100, 100, 1.0}, {720, 480, 2.0}},
  };
  for (const auto& c : cases) {
    // Overrides the fixture's setting for one case. The window is declared after it and so is
    // destroyed first, and must be gone before the next case, since a process may hold one window
    // at a time.
    ScopedEnv variable("KAVO_UI_SCALE", c.scale_variable);
    auto window = open(c.requested);
    ASSERT_NE(window, nullptr) << c.name;
    EXPECT_EQ(window->size(), c.opened) << c.name;
  }
}

TEST_F(DummyVideo, KeepsTheWindowInsideTheDisplay) {
  auto window = open({20000, 10000, 1.0});
  ASSERT_NE(window, nullptr);
  SDL_Rect usable;
  // SDL can answer this only while its video subsystem is running, so the bounds are read after
  // the window has been opened.
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_LE(window->size().width, usable.w);
  EXPECT_LE(window->size().height, usable.h);
  EXPECT_GT(window->size().width, 0);
}

TEST_F(DummyVideo, OneWindowPerProcess) {
  auto first = open();
  ASSERT_NE(first, nullptr);
  auto second = open_window("so.kavo.test", {400, 300, 1.0});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "a window is already open in this process");
  // Destroying the window frees the single place, so the next open succeeds.
  first.reset();
  EXPECT_NE(open(), nullptr);
}

TEST_F(DummyVideo, AWaitEndsAtTheDeadlineOrAWake) {
  auto window = open();
  ASSERT_NE(window, nullptr);

  // A deadline that has already come turns the wait into a poll: it returns at once with whatever
  // is queued.
  SurfaceInput passed = window->wait(Instant::now());
  EXPECT_TRUE(passed.events.empty());
  EXPECT_FALSE(passed.close_requested);

  // A wake that came before the wait ends it at once, however many came.
  window->wake();
  window->wake();
  SurfaceInput woken = window->wait(std::nullopt);
  EXPECT_TRUE(woken.events.empty());

  // A wake from another thread ends a wait without a deadline.
  std::thread waker([&] {
    std::this_thread::sleep_for(20ms);
    window->wake();
  });
  // Without a deadline, only an event or the other thread's wake can end this wait; a lost wake
  // would hang the test. The join comes before the window goes out of scope, because the thread
  // uses it.
  window->wait(std::nullopt);
  waker.join();
  // The count is of waits that returned, not of wake() calls: the poll, the one wait ended by two
  // wakes, and the wait ended by the thread.
  EXPECT_EQ(window->stats().wakeups, 3U);
}

TEST_F(DummyVideo, DrawsAFrameOnlyWhenItDiffersFromTheShownOne) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  FrameInfo frame{window->size(), Color::hex(0x101010), 1};
  window->present(one_fill(Color::hex(0xFF0000)), frame);
  // The scene is a new object with the same content, so this frame counts as unchanged only if
  // contents are compared.
  window->present(one_fill(Color::hex(0xFF0000)), frame);
  EXPECT_EQ(window->stats().frames_drawn, 1U);
  EXPECT_EQ(window->stats().frames_unchanged, 1U);

  window->present(one_fill(Color::hex(0x00FF00)), frame);
  FrameInfo other_background = frame;
  other_background.background = Color::hex(0x202020);
  // The scene equals the shown one and only the background differs, which is enough for a new
  // frame. Drawn are red, green, and green on the other background: 3.
  window->present(one_fill(Color::hex(0x00FF00)), other_background);
  EXPECT_EQ(window->stats().frames_drawn, 3U);
}

// Stands between the loop and the window: instead of sleeping, each wait
// moves the test's clock to the deadline the loop asked for, then takes what
// the window has queued without blocking. Closes after `limit` waits.
class TimeWarp final : public Surface {
public:
  // Window and clock are borrowed and must outlive this object.
  TimeWarp(Window& window, kavo_ui::testing::ManualClock& clock, std::size_t limit)
      : window(&window), clock(&clock), limit(limit) {}

  SurfaceSize size() const override { return window->size(); }
  SurfaceInput wait(std::optional<Instant> deadline) override {
    // A wait without a deadline is recorded as a zero instant, so that the three vectors get one
    // entry per wait and share their indexes.
    deadlines.push_back(deadline.value_or(Instant{}));
    // The clock moves forward only; a deadline already passed leaves it alone.
    if (deadline && *deadline > clock->now()) {
      clock->set(*deadline);
    }
    SurfaceInput input = window->wait(Instant::now());
    had_input.push_back(!input.events.empty() || input.resized);
    frames_drawn.push_back(window->stats().frames_drawn);
    // The current wait is already in the list, so the close request comes with wait number `limit`
    // itself. A close asked for by the window is passed on as well.
    input.close_requested = input.close_requested || deadlines.size() >= limit;
    return input;
  }
  void wake() override { window->wake(); }
  void present(const Scene& scene, const FrameInfo& frame) override { window->present(scene, frame); }
  void set_cursor(CursorIcon icon) override { window->set_cursor(icon); }

  std::vector<Instant> deadlines;
  std::vector<bool> had_input;
  std::vector<std::uint64_t> frames_drawn;

private:
  Window* window;
  kavo_ui::testing::ManualClock* clock;
  std::size_t limit;
};

TEST_F(DummyVideo, AnIdleWindowWakesOnlyForTheTickAndDrawsNoFrame) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  auto journal = std::make_shared<test::Journal>();
  auto root = std::make_unique<test::Box>("root", journal, test::fill_column());
  root->add("card", test::fixed(100, 50));
  kavo_ui::testing::ManualClock clock;
  FixedAdvanceTextMeasurer measurer;
  // The first 4 of the 12 waits may still carry opening events and the first frame. Waits 4 to 11
  // are then checked, each against the one before it, so the warm-up must be at least 1.
  constexpr std::size_t waits = 12;
  constexpr std::size_t warm_up = 4;
  TimeWarp warp(*window, clock, waits);
  FrameLoopOptions options;
  options.tick = 1000ms;
  FrameLoop loop(std::move(root), std::make_unique<App>("so.kavo.test"), warp, measurer, clock, options);
  loop.run();

  ASSERT_EQ(warp.deadlines.size(), waits);
  EXPECT_EQ(window->stats().wakeups, waits);
  for (std::size_t i = warm_up; i < waits; ++i) {
    auto gap = warp.deadlines[i].to_steady() - warp.deadlines[i - 1].to_steady();
    EXPECT_EQ(gap, std::chrono::steady_clock::duration(1000ms)) << "wait " << i;
    EXPECT_FALSE(warp.had_input[i]) << "wait " << i;
    // The counter is read during a wait, so it covers the frames drawn before that wait; an
    // unchanged value means that no tick since the warm-up drew anything.
    EXPECT_EQ(warp.frames_drawn[i], warp.frames_drawn[warm_up - 1]) << "wait " << i;
  }
  EXPECT_EQ(window->stats().frames_drawn, 1U);
  // Every tick still syncs the tree (workers publish without waking).
  EXPECT_GE(loop.stats().frames, waits - warm_up);
}

TEST_F(DummyVideo, TheLauncherRunsInTheWindowUntilItCloses) {
  bool windowed = false;
  auto journal = std::make_shared<test::Journal>();
  auto root = std::make_unique<test::Box>("root", journal, test::fill_column());
  root->on_sync = [&](test::Box& box, StateDocument&) {
    // The quit event is pushed once, during the first sync, while the loop is surely running.
    // SDL's state is noted here because the video subsystem is already shut down when run()
    // returns.
    if (box.syncs == 1) {
      windowed = SDL_WasInit(SDL_INIT_VIDEO) != 0;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  };
  launch::LaunchEnvironment environment;
  environment.display_available = true;
  EXPECT_EQ(launch::run(test::describe(std::move(root)), environment), 0);
  EXPECT_TRUE(windowed);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0U) << "the window closed with the run";
}

} // namespace
