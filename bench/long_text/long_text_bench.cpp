// What a long text costs the window's thread when a page opens: a text field
// and a name label holding a few dozen to twenty thousand characters, laid
// out, drawn and rendered once with real text measuring, as the first frame
// of a page draws them. Every iteration starts from new widgets, a new
// measurer and a new renderer, so nothing laid out before is reused. Beside them, the caret
// positions of a field found by measuring every start of its text one after
// the other, which is how a field once found them.
//
// Run it on the optimised build, for example:
//   build/release/bin/long_text_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include <kavo_ui/layout.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

constexpr double page_width = 640;
constexpr double page_height = 120;

// A name as an agent might give one: words of a few letters.
std::string long_name(std::size_t characters) {
  std::string name;
  while (name.size() < characters) {
    name += name.size() % 9 == 8 ? ' ' : static_cast<char>('a' + name.size() % 26);
  }
  return name;
}

// Lays out, draws and renders the widget as a page's first frame does.
void first_frame(Widget& root, TextMeasurer& measurer, CairoRenderer& renderer) {
  LayoutTree tree;
  WidgetRegistry registry;
  LayoutContext context(1.0F, measurer);
  const NodeId node = root.build_layout(tree, context, registry);
  (void)tree.compute_layout(node, Size{page_width, page_height}, measurer);
  root.apply_layout(tree, node, 0.0, 0.0);
  Scene scene;
  TextRenderer text(scene, measurer);
  const Theme theme = Theme::dark();
  root.draw_with_presence(scene, Affine::identity(), text, theme, PaintContext{});
  benchmark::DoNotOptimize(
      renderer.render(scene, RenderOptions{static_cast<int>(page_width), static_cast<int>(page_height), 1.0, {}}));
}

void BM_FieldHoldingText(benchmark::State& state) {
  const std::string text = long_name(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto measurer = std::make_unique<PangoTextMeasurer>();
    auto renderer = std::make_unique<CairoRenderer>();
    Container root = Container::with_child(boxed(TextInput(text))).with_width(240);
    state.ResumeTiming();
    first_frame(root, *measurer, *renderer);
  }
}
BENCHMARK(BM_FieldHoldingText)->Arg(64)->Arg(256)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NameLabel(benchmark::State& state) {
  const std::string text = long_name(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto measurer = std::make_unique<PangoTextMeasurer>();
    auto renderer = std::make_unique<CairoRenderer>();
    Row row;
    row.push(boxed(Text(text).with_size(14).with_ellipsis(true)));
    row.push(boxed(Spacer()));
    row.push(boxed(Text("Hosted provider").with_size(13).with_wrap(false)));
    state.ResumeTiming();
    first_frame(row, *measurer, *renderer);
  }
}
BENCHMARK(BM_NameLabel)->Arg(64)->Arg(256)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CaretStopsStartByStart(benchmark::State& state) {
  const std::string text = long_name(static_cast<std::size_t>(state.range(0)));
  TextStyle style;
  style.size = 13;
  for (auto _ : state) {
    state.PauseTiming();
    auto measurer = std::make_unique<PangoTextMeasurer>();
    state.ResumeTiming();
    std::vector<double> stops(text.size() + 1, 0.0);
    for (std::size_t i = 1; i <= text.size(); ++i) {
      stops[i] = measurer->measure(std::string_view(text).substr(0, i), style).width;
    }
    benchmark::DoNotOptimize(stops.data());
  }
}
BENCHMARK(BM_CaretStopsStartByStart)->Arg(64)->Arg(256)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CaretStopsAtOnce(benchmark::State& state) {
  const std::string text = long_name(static_cast<std::size_t>(state.range(0)));
  TextStyle style;
  style.size = 13;
  for (auto _ : state) {
    state.PauseTiming();
    auto measurer = std::make_unique<PangoTextMeasurer>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(measurer->caret_stops(text, style));
  }
}
BENCHMARK(BM_CaretStopsAtOnce)->Arg(64)->Arg(256)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
