// The Settings window headless, at its default size with real text measuring:
// from the launch description to the first settled frame (the root, the
// shell, the Network page, layout, the recorded scene and its pixels), and
// one frame of a settled window in which nothing changed.

#include "app/launch_description.hpp"

#include <kavo_ui/launch.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/surface.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kavo_ui;

constexpr int settle_limit = 64;

// The window reads the account store under XDG_CONFIG_HOME; point it at an
// empty folder so the host's configuration plays no part.
void isolate_configuration() {
  static const bool done = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
      ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
    }
    return true;
  }();
  (void)done;
}

struct Window {
  PangoTextMeasurer measurer;
  SystemClock clock;
  HeadlessSurface surface{SurfaceSize{1280, 800, 1.0}};
  std::unique_ptr<FrameLoop> loop;

  bool open() {
    auto description = settings::settings_launch_description();
    auto built = launch::build_app(description);
    if (!built) {
      return false;
    }
    loop = std::make_unique<FrameLoop>(std::move(built->root), std::move(built->app), surface, measurer, clock);
    return true;
  }

  void settle() {
    for (int i = 0; i < settle_limit; ++i) {
      loop->run_frame();
      if (loop->settled()) {
        return;
      }
    }
  }

  bool render() {
    RenderOptions options;
    options.width = 1280;
    options.height = 800;
    options.background = loop->theme().colors.background;
    auto image = render_scene(loop->scene(), options);
    benchmark::DoNotOptimize(image);
    return image.has_value();
  }
};

void BM_ColdStartToSettledFrame(benchmark::State& state) {
  isolate_configuration();
  for (auto _ : state) {
    Window window;
    if (!window.open()) {
      state.SkipWithError("the application did not start");
      return;
    }
    window.settle();
    if (!window.render()) {
      state.SkipWithError("the frame could not be rendered");
      return;
    }
  }
}
BENCHMARK(BM_ColdStartToSettledFrame)->Unit(benchmark::kMillisecond);

void BM_FrameWithNothingChanged(benchmark::State& state) {
  isolate_configuration();
  Window window;
  if (!window.open()) {
    state.SkipWithError("the application did not start");
    return;
  }
  window.settle();
  for (auto _ : state) {
    window.loop->run_frame();
  }
  state.counters["frames"] = static_cast<double>(window.loop->stats().frames);
}
BENCHMARK(BM_FrameWithNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace
