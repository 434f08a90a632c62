// The window's cost: a frame of a static settings screen rendered and put into
// the window's surface, a frame that finds nothing changed (alone, and as the
// loop's slow tick), and the CPU time of a window that sits idle.
//
// Without a display the window runs on SDL's dummy video driver, whose waits
// poll every millisecond: the idle measurement means something only with a
// display, for example
//   Xvfb :99 -screen 0 1600x1000x24 -nolisten tcp & DISPLAY=:99 ui_window_bench

#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/window.hpp>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;

constexpr int window_width = 1280;
constexpr int window_height = 800;

void choose_driver() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
}

std::unique_ptr<Window> open_bench_window(benchmark::State& state) {
  choose_driver();
  auto window = open_window("so.kavo.bench", SurfaceSize{window_width, window_height, 1.0});
  if (!window) {
    state.SkipWithError(window.error().c_str());
    return nullptr;
  }
  state.SetLabel(SDL_GetCurrentVideoDriver());
  return std::move(*window);
}

// A sidebar of 22 rows beside ten cards of eight rows: about 400 commands.
void record_screen(Scene& scene, const Theme& theme) {
  Affine at = Affine::identity();
  TextStyle label;
  label.size = 13;
  scene.fill(at, Rect{0, 0, 264, window_height}, Brush(theme.colors.surface_raised));
  for (int i = 0; i < 22; ++i) {
    double y = 12 + i * 36.0;
    scene.fill(at, RoundedRect{Rect{8, y, 256, y + 32}, theme.corner_radius}, Brush(theme.colors.hover_surface));
    scene.draw_text(at, "Section " + std::to_string(i), label, theme.colors.text_primary, Point{48, y + 8});
  }
  for (int c = 0; c < 10; ++c) {
    double top = 24 + c * 300.0;
    scene.fill(at, RoundedRect{Rect{288, top, 1256, top + 280}, theme.corner_radius}, Brush(theme.colors.surface));
    for (int r = 0; r < 8; ++r) {
      double y = top + 16 + r * 32.0;
      std::string text = "Setting " + std::to_string(r) + " of card " + std::to_string(c) + " with a longer label";
      scene.draw_text(at, text, label, theme.colors.text_primary, Point{304, y});
      scene.fill(at, RoundedRect{Rect{1020, y, 1240, y + 28}, 14}, Brush(theme.colors.accent));
    }
  }
}

Scene settings_screen(const Theme& theme) {
  Scene scene;
  record_screen(scene, theme);
  return scene;
}

// Each frame differs from the one shown by one small square, so the window
// renders the whole screen every time, as after any change.
void BM_StaticScreenFrame(benchmark::State& state) {
  auto window = open_bench_window(state);
  if (window == nullptr) {
    return;
  }
  Theme theme = Theme::dark();
  Scene first = settings_screen(theme);
  Scene second = first;
  second.fill(Affine::identity(), Rect{0, 0, 1, 1}, Brush(theme.colors.accent));
  FrameInfo frame{window->size(), theme.colors.background, 1};
  bool flip = false;
  for (auto _ : state) {
    window->present(flip ? second : first, frame);
    flip = !flip;
  }
  state.counters["commands"] = static_cast<double>(first.commands().size());
  state.counters["drawn"] = static_cast<double>(window->stats().frames_drawn);
}
BENCHMARK(BM_StaticScreenFrame)->Unit(benchmark::kMillisecond);

// A tick that records the same screen again: compared, not rendered.
void BM_UnchangedFrame(benchmark::State& state) {
  auto window = open_bench_window(state);
  if (window == nullptr) {
    return;
  }
  Theme theme = Theme::dark();
  Scene screen = settings_screen(theme);
  FrameInfo frame{window->size(), theme.colors.background, 1};
  window->present(screen, frame);
  for (auto _ : state) {
    window->present(screen, frame);
  }
  state.counters["drawn"] = static_cast<double>(window->stats().frames_drawn);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

// The root of the idle window: the static screen, drawn every frame.
class Screen final : public Widget {
public:
  NodeId build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) override {
    LayoutStyle style;
    style.width = Dimension::percent(100);
    style.height = Dimension::percent(100);
    NodeId node = tree.new_leaf(style).value_or(NodeId{});
    registry.register_widget(node, this);
    return node;
  }
  void apply_layout(const LayoutTree&, NodeId, double, double) override {}
  void draw(Scene& scene, Affine, TextRenderer&, const Theme& theme, const PaintContext&) override {
    record_screen(scene, theme);
  }
  std::string_view type_name() const override { return "Screen"; }
  Rect get_rect() const override { return Rect{0, 0, window_width, window_height}; }
};

// What a slow tick costs an idle window: sync, layout and recording of the
// static screen, compared with the one shown and not drawn again.
void BM_TickFrame(benchmark::State& state) {
  auto window = open_bench_window(state);
  if (window == nullptr) {
    return;
  }
  PangoTextMeasurer measurer;
  SystemClock clock;
  FrameLoop loop(std::make_unique<Screen>(), std::make_unique<App>("so.kavo.bench"), *window, measurer, clock);
  for (auto _ : state) {
    loop.run_frame();
  }
  state.counters["drawn"] = static_cast<double>(window->stats().frames_drawn);
}
BENCHMARK(BM_TickFrame)->Unit(benchmark::kMicrosecond);

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Two seconds of a window nobody touches, after its first frame: the CPU
// time it took, the loop's wake-ups and the frames it drew.
void BM_IdleWindowCpu(benchmark::State& state) {
  auto window = open_bench_window(state);
  if (window == nullptr) {
    return;
  }
  PangoTextMeasurer measurer;
  SystemClock clock;
  FrameLoop loop(std::make_unique<Screen>(), std::make_unique<App>("so.kavo.bench"), *window, measurer, clock);
  for (int i = 0; i < 8 && !loop.settled(); ++i) {
    loop.run_frame();
  }
  double cpu = 0.0;
  WindowStats before = window->stats();
  std::uint64_t frames_before = loop.stats().frames;
  for (auto _ : state) {
    double start = cpu_seconds();
    std::thread closer([&window] {
      std::this_thread::sleep_for(2s);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      window->wake();
    });
    loop.run();
    closer.join();
    cpu += cpu_seconds() - start;
  }
  WindowStats after = window->stats();
  auto runs = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_2s"] = cpu * 1000.0 / runs;
  state.counters["wakeups"] = static_cast<double>(after.wakeups - before.wakeups) / runs;
  state.counters["tick_frames"] = static_cast<double>(loop.stats().frames - frames_before) / runs;
  state.counters["frames_drawn"] = static_cast<double>(after.frames_drawn - before.frames_drawn) / runs;
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
