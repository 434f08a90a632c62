// What a person's gesture costs the window's thread, from the input to the
// frame drawn in the window, on the default simulated device with real text
// measuring and the window's own Cairo rendering (SDL's dummy video driver
// when there is no display):
// - BM_SwitchClick/<section>: a click on the first switch the section shows,
//   then the frames until the window has settled;
// - BM_SectionOpen/<section>: the section selected as its sidebar row does,
//   its page built, laid out and drawn;
// - BM_ThemeChange: another theme chosen in Appearance's theme list, the
//   whole window restyled and drawn;
// - BM_KeyInSearchField: a key typed into the sidebar's search field.
// Only the window thread's own work is timed; the pause that lets the
// section's workers answer between two gestures is not. The time is the
// thread's wall time, waits on the disk included; thread_cpu_ms is its CPU
// time alone. BM_Reference is a
// fixed piece of work of its own, so that figures of runs on a busy machine
// compare as ratios to it.
//
// Run it on the optimised build, for example:
//   build/release/bin/gestures_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/appearance/appearance_pane.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <kavo_ui/window.hpp>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavo_ui;
using std::chrono::steady_clock;

constexpr int window_width = 1280;
constexpr int window_height = 800;
constexpr int settle_limit = 64;
// Long enough for a section's workers to answer on the simulated device.
constexpr auto workers_pause = std::chrono::milliseconds(150);

// The default simulated device and no stored settings.
kavo_test::XdgSandbox& sandbox() {
  static kavo_test::XdgSandbox folders;
  return folders;
}

void choose_driver() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
}

bool inside_window(const Rect& rect) {
  return rect.width() > 0 && rect.height() > 0 && rect.x0 >= 0 && rect.y0 >= 0 && rect.x1 <= window_width &&
         rect.y1 <= window_height;
}

// The first switch of the page that a click can reach: enabled and whole in
// the window.
Toggle* visible_switch(Widget& widget) {
  if (auto* toggle = dynamic_cast<Toggle*>(&widget);
      toggle != nullptr && toggle->is_enabled() && inside_window(toggle->get_rect())) {
    return toggle;
  }
  for (auto* child : widget.children_mut()) {
    if (auto* found = visible_switch(*child)) {
      return found;
    }
  }
  return nullptr;
}

class GestureWindow {
public:
  bool open() {
    (void)sandbox();
    choose_driver();
    auto opened = open_window("so.kavo.bench", SurfaceSize{window_width, window_height, 1.0});
    if (!opened) {
      return false;
    }
    window = std::move(*opened);
    auto description = settings::settings_launch_description();
    auto built = launch::build_app(description);
    if (!built) {
      return false;
    }
    FrameLoopOptions options;
    options.follow_stored_look = true;
    loop = std::make_unique<FrameLoop>(
        std::move(built->root), std::move(built->app), *window, measurer, clock, std::move(options));
    loop->set_invocation_road(std::make_unique<ActionRoad>());
    (void)settle();
    return true;
  }

  settings::SettingsApp& app() { return dynamic_cast<settings::SettingsApp&>(loop->root()); }

  // Frames until the window has settled: the window thread's time.
  steady_clock::duration settle() {
    const auto start = steady_clock::now();
    for (int i = 0; i < settle_limit; ++i) {
      loop->run_frame();
      if (loop->settled()) {
        break;
      }
    }
    return steady_clock::now() - start;
  }

  steady_clock::duration select(settings::SettingsSection section) {
    const auto start = steady_clock::now();
    app().select_section(section);
    return (steady_clock::now() - start) + settle();
  }

  steady_clock::duration click(Point at) {
    const auto start = steady_clock::now();
    loop->queue_event(Event{Event::PointerMove{at}});
    loop->queue_event(Event{Event::PointerButtonChange{PointerButton::Primary, true, at}});
    loop->queue_event(Event{Event::PointerButtonChange{PointerButton::Primary, false, at}});
    return (steady_clock::now() - start) + settle();
  }

  steady_clock::duration key(Event event) {
    const auto start = steady_clock::now();
    loop->queue_event(std::move(event));
    return (steady_clock::now() - start) + settle();
  }

  // Frames that come due while workers answer; not timed.
  void idle(steady_clock::duration pause) {
    const auto until = steady_clock::now() + pause;
    while (steady_clock::now() < until) {
      if (!loop->run_frame_if_due()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }

  std::uint64_t frames_drawn() const { return window->stats().frames_drawn; }

  std::unique_ptr<FrameLoop> loop;

private:
  PangoTextMeasurer measurer;
  SystemClock clock;
  // Declared before the loop's user (the loop holds it by address).
  std::unique_ptr<Window> window;
};

// One window for the whole run (one window per process); never moved.
GestureWindow& shared_window() {
  static GestureWindow window;
  static const bool opened = window.open();
  (void)opened;
  return window;
}

// The CPU time the calling thread has used.
double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void count_cpu(benchmark::State& state, double spent_ms) {
  state.counters["thread_cpu_ms"] = benchmark::Counter(spent_ms, benchmark::Counter::kAvgIterations);
}

double seconds(steady_clock::duration spent) {
  return std::chrono::duration<double>(spent).count();
}

void count_frames(benchmark::State& state, std::uint64_t frames) {
  state.counters["frames_drawn"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

void BM_SwitchClick(benchmark::State& state, settings::SettingsSection section) {
  GestureWindow& window = shared_window();
  if (!window.loop) {
    state.SkipWithError("the application did not start");
    return;
  }
  (void)window.select(section);
  window.idle(workers_pause);
  std::uint64_t drawn = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    Toggle* toggle = visible_switch(window.loop->root());
    if (toggle == nullptr) {
      state.SkipWithError("the section shows no switch");
      return;
    }
    const Rect rect = toggle->get_rect();
    const std::uint64_t before = window.frames_drawn();
    const double cpu_before = thread_cpu_ms();
    state.SetIterationTime(seconds(window.click(Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2})));
    cpu += thread_cpu_ms() - cpu_before;
    drawn += window.frames_drawn() - before;
    state.PauseTiming();
    window.idle(workers_pause);
    state.ResumeTiming();
  }
  count_frames(state, drawn);
  count_cpu(state, cpu);
}

// Each iteration comes from another section (About, or Network for About
// itself), so the page is built anew every time.
void BM_SectionOpen(benchmark::State& state, settings::SettingsSection section) {
  GestureWindow& window = shared_window();
  if (!window.loop) {
    state.SkipWithError("the application did not start");
    return;
  }
  const settings::SettingsSection away = section == settings::SettingsSection::about
                                             ? settings::SettingsSection::network
                                             : settings::SettingsSection::about;
  std::uint64_t drawn = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)window.select(away);
    window.idle(workers_pause);
    state.ResumeTiming();
    const std::uint64_t before = window.frames_drawn();
    const double cpu_before = thread_cpu_ms();
    state.SetIterationTime(seconds(window.select(section)));
    cpu += thread_cpu_ms() - cpu_before;
    drawn += window.frames_drawn() - before;
    state.PauseTiming();
    window.idle(workers_pause);
    state.ResumeTiming();
  }
  count_frames(state, drawn);
  count_cpu(state, cpu);
}

// Two themes in turn, chosen in the theme list as a person does.
void BM_ThemeChange(benchmark::State& state) {
  GestureWindow& window = shared_window();
  if (!window.loop) {
    state.SkipWithError("the application did not start");
    return;
  }
  (void)window.select(settings::SettingsSection::appearance);
  window.idle(workers_pause);
  std::uint64_t drawn = 0;
  double cpu = 0.0;
  std::size_t next = 1;
  for (auto _ : state) {
    auto* list = kavo_test::find_widget<Dropdown>(window.loop->root(), settings::panes::appearance_theme_key);
    if (list == nullptr || list->options().size() < 2) {
      state.SkipWithError("Appearance shows no theme list");
      return;
    }
    const std::uint64_t before = window.frames_drawn();
    const double cpu_before = thread_cpu_ms();
    const auto start = steady_clock::now();
    list->choose(next);
    state.SetIterationTime(seconds((steady_clock::now() - start) + window.settle()));
    cpu += thread_cpu_ms() - cpu_before;
    drawn += window.frames_drawn() - before;
    next = 1 - next;
    state.PauseTiming();
    window.idle(workers_pause);
    state.ResumeTiming();
  }
  count_frames(state, drawn);
  count_cpu(state, cpu);
}
BENCHMARK(BM_ThemeChange)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);

// A letter typed into the sidebar's search field and taken out again with
// Backspace, in turn: each key filters the sections anew.
void BM_KeyInSearchField(benchmark::State& state) {
  GestureWindow& window = shared_window();
  if (!window.loop) {
    state.SkipWithError("the application did not start");
    return;
  }
  (void)window.select(settings::SettingsSection::about);
  auto* field = kavo_test::find_widget<TextInput>(window.loop->root(), settings::search_field_id);
  if (field == nullptr) {
    state.SkipWithError("the window shows no search field");
    return;
  }
  const Rect rect = field->get_rect();
  (void)window.click(Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  window.idle(workers_pause);
  std::uint64_t drawn = 0;
  double cpu = 0.0;
  bool typed = false;
  for (auto _ : state) {
    const std::uint64_t before = window.frames_drawn();
    const double cpu_before = thread_cpu_ms();
    state.SetIterationTime(seconds(typed ? window.key(Event{Event::KeyPress{KeyCode::Backspace, false, {}, {}}})
                                         : window.key(Event{Event::TextInput{"w"}})));
    cpu += thread_cpu_ms() - cpu_before;
    drawn += window.frames_drawn() - before;
    typed = !typed;
    state.PauseTiming();
    window.idle(workers_pause);
    state.ResumeTiming();
  }
  count_frames(state, drawn);
  count_cpu(state, cpu);
}
BENCHMARK(BM_KeyInSearchField)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);

// A fixed piece of work that none of the program's code takes part in.
void BM_Reference(benchmark::State& state) {
  std::vector<std::uint32_t> values(1 << 18);
  for (auto _ : state) {
    std::mt19937 random(7);
    std::generate(values.begin(), values.end(), random);
    std::sort(values.begin(), values.end());
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);

// The sections whose page shows a switch in the window's first screen.
constexpr std::array<settings::SettingsSection, 12> sections_with_switches = {
    settings::SettingsSection::network,
    settings::SettingsSection::bluetooth,
    settings::SettingsSection::devices_sync,
    settings::SettingsSection::sound,
    settings::SettingsSection::displays,
    settings::SettingsSection::mouse_keyboard,
    settings::SettingsSection::keyboard_shortcuts,
    settings::SettingsSection::appearance,
    settings::SettingsSection::accessibility,
    settings::SettingsSection::notifications,
    settings::SettingsSection::power,
    settings::SettingsSection::time_date,
};

const bool registered = [] {
  for (auto section : settings::SIDEBAR_ORDER) {
    benchmark::RegisterBenchmark(("BM_SectionOpen/" + std::string(section.id())).c_str(), BM_SectionOpen, section)
        ->UseManualTime()
        ->Iterations(8)
        ->Unit(benchmark::kMillisecond);
  }
  for (auto section : sections_with_switches) {
    benchmark::RegisterBenchmark(("BM_SwitchClick/" + std::string(section.id())).c_str(), BM_SwitchClick, section)
        ->UseManualTime()
        ->Iterations(8)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

} // namespace
