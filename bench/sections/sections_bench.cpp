// What opening a section costs the window's thread, headless on the default
// simulated device with real text measuring: each of the 22 sections is
// opened in turn by its "open" action on the window's action road, as the
// sidebar and kavo-settings-ctl open it, and the frames run until the
// operation has ended and the page has settled; BM_SelectSection opens it as
// a click in the sidebar does, by selecting it on the window's root, which
// needs no published node. Only the
// window thread's own work is timed (the open and its frames); the pause that
// lets the section's workers finish before the next open is not. The frames
// that take the workers' results in that pause cost the window thread too:
// their CPU time is the counter "results_ms". The whole published tree's
// build is measured beside it; an agent's tree waits for the local model
// tool, so its wall time is mostly that tool and its CPU time is the
// tree's own work.
//
// Run it on the optimised build, for example:
//   build/release/bin/sections_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/surface.hpp>

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace kavo_ui;
using std::chrono::steady_clock;

constexpr int settle_limit = 64;

// The CPU time this thread has used so far.
std::chrono::nanoseconds thread_cpu_time() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
// Long enough for a section's workers to answer on the simulated device.
constexpr auto workers_pause = std::chrono::milliseconds(150);

// The default simulated device and no stored settings: every process of the
// bench shares one fresh set of XDG folders.
kavo_test::XdgSandbox& sandbox() {
  static kavo_test::XdgSandbox folders;
  return folders;
}

class Window {
public:
  bool open() {
    (void)sandbox();
    auto description = settings::settings_launch_description();
    auto built = launch::build_app(description);
    if (!built) {
      return false;
    }
    loop = std::make_unique<FrameLoop>(std::move(built->root), std::move(built->app), surface, measurer, clock);
    auto installed = std::make_unique<ActionRoad>();
    road = installed.get();
    loop->set_invocation_road(std::move(installed));
    settle();
    return true;
  }

  // The window thread's time to open the section and settle its page.
  steady_clock::duration open_section(settings::SettingsSection section) {
    const auto start = steady_clock::now();
    auto ticket = road->invoke(*loop, "settings.section:" + std::string(section.id()), "open", {});
    for (int i = 0; i < settle_limit && ticket; ++i) {
      loop->run_frame();
      auto outcome = road->poll(*loop, *ticket, false);
      if (!outcome || *outcome) {
        break;
      }
    }
    settle();
    return steady_clock::now() - start;
  }

  // The window thread's time to select the section, as its sidebar row
  // does, and settle its page.
  steady_clock::duration select_section(settings::SettingsSection section) {
    const auto start = steady_clock::now();
    dynamic_cast<settings::SettingsApp&>(loop->root()).select_section(section);
    settle();
    return steady_clock::now() - start;
  }

  // Frames that come due while the section's workers answer; not timed.
  // The CPU time the window thread spent in them.
  std::chrono::nanoseconds idle(steady_clock::duration pause) {
    const auto until = steady_clock::now() + pause;
    std::chrono::nanoseconds spent{0};
    while (steady_clock::now() < until) {
      const auto before = thread_cpu_time();
      const bool ran = loop->run_frame_if_due();
      spent += thread_cpu_time() - before;
      if (!ran) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return spent;
  }

  std::unique_ptr<FrameLoop> loop;
  ActionRoad* road = nullptr;

private:
  void settle() {
    for (int i = 0; i < settle_limit; ++i) {
      loop->run_frame();
      if (loop->settled()) {
        return;
      }
    }
  }

  PangoTextMeasurer measurer;
  SystemClock clock;
  HeadlessSurface surface{SurfaceSize{1280, 800, 1.0}};
};

// One window for the whole run; the loop holds the surface and the measurer
// by address, so it is never moved.
Window& shared_window() {
  static Window window;
  static const bool opened = window.open();
  (void)opened;
  return window;
}

// How a section is opened: its "open" action on the action road (an agent,
// kavo-settings-ctl), or a selection as the sidebar makes it.
enum class OpenedBy { action, sidebar };

// Each iteration comes from another section (About, or Network for About
// itself), so the page is built anew every time.
void BM_OpenSection(benchmark::State& state, settings::SettingsSection section, OpenedBy by) {
  Window& window = shared_window();
  if (!window.loop) {
    state.SkipWithError("the application did not start");
    return;
  }
  const settings::SettingsSection away = section == settings::SettingsSection::about
                                             ? settings::SettingsSection::network
                                             : settings::SettingsSection::about;
  std::chrono::nanoseconds results{0};
  for (auto _ : state) {
    state.PauseTiming();
    (void)window.open_section(away);
    (void)window.idle(workers_pause);
    state.ResumeTiming();
    auto spent = by == OpenedBy::action ? window.open_section(section) : window.select_section(section);
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
    state.PauseTiming();
    results += window.idle(workers_pause);
    state.ResumeTiming();
  }
  state.counters["results_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(results).count(),
                                                    benchmark::Counter::kAvgIterations);
}

void BM_SettingsRootTree(benchmark::State& state) {
  Window& window = shared_window();
  if (!window.loop) {
    state.SkipWithError("the application did not start");
    return;
  }
  for (auto _ : state) {
    auto resources = window.loop->root().resources(window.loop->document());
    benchmark::DoNotOptimize(resources);
  }
}
BENCHMARK(BM_SettingsRootTree)->Unit(benchmark::kMillisecond);

const bool registered = [] {
  for (auto section : settings::SIDEBAR_ORDER) {
    for (auto [name, by] :
         {std::pair{"BM_OpenSection/", OpenedBy::action}, std::pair{"BM_SelectSection/", OpenedBy::sidebar}}) {
      benchmark::RegisterBenchmark((name + std::string(section.id())).c_str(), BM_OpenSection, section, by)
          ->UseManualTime()
          ->Iterations(8)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

} // namespace
