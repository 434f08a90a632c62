// Laying out, recording and rendering one settings screen: a sidebar of 22
// rows beside a page of ten cards of eight setting rows (about 350 layout
// nodes and 400 drawing commands), at the default window size.

#include <kavo_ui/icon.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/theme.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

// Builds a settings screen as a layout tree plus a flat list of things to draw, lays it out, turns
// the resulting rectangles into scene commands and renders those to pixels. The stages depend on
// each other in that order: recording reads rectangles that only a computed layout provides, and
// rendering reads the recorded scene. Each benchmark repeats some stages inside its timed loop and
// runs the ones it needs beforehand outside it.
constexpr double window_width = 1280;
constexpr double window_height = 800;

// Ties a visible element to the layout node that decides its place. The text stays empty for cards
// and controls, which are drawn as plain fills.
struct Drawable {
  enum class Kind { NavRow, Card, Label, Control } kind;
  NodeId node;
  std::string text;
};

// The node ids in drawables and root refer to this tree, so build() replaces all three together.
struct Screen {
  LayoutTree tree;
  std::vector<Drawable> drawables;
  NodeId root;
};

// The measuring callback runs during compute_layout, after this function has returned, so it owns
// its copy of the text.
NodeId text_leaf(LayoutTree& tree, std::string text, double size) {
  return tree
      .new_leaf_with_measure(LayoutStyle{},
                             [text = std::move(text), size](MeasureContext& ctx) {
                               TextStyle style;
                               style.size = size;
                               // A width the layout has already settled wins over the space merely
                               // on offer.
                               style.max_width = ctx.known_width ? ctx.known_width : ctx.available_width;
                               auto m = ctx.text().measure(text, style);
                               return Size{m.width, m.height};
                             })
      .value();
}

void build(Screen& s) {
  auto& tree = s.tree;
  // Clearing both the tree and the list lets one Screen be rebuilt in every iteration without
  // growing.
  tree.clear();
  s.drawables.clear();
  std::vector<NodeId> rows;
  for (int i = 0; i < 22; ++i) {
    LayoutStyle row;
    row.width = Dimension::percent(100);
    row.height = Dimension::points(40);
    rows.push_back(tree.new_leaf(row).value());
    s.drawables.push_back({Drawable::Kind::NavRow, rows.back(), "Section " + std::to_string(i)});
  }
  // The rows ask for 22 × 40 = 880 units, more than the window's 800, so the sidebar scrolls.
  LayoutStyle nav_style = LayoutStyle::column();
  nav_style.width = Dimension::points(264);
  nav_style.overflow = Overflow::Scroll;
  NodeId nav = tree.new_with_children(nav_style, rows).value();

  std::vector<NodeId> cards;
  for (int c = 0; c < 10; ++c) {
    std::vector<NodeId> card_rows;
    for (int r = 0; r < 8; ++r) {
      std::string label = "Setting " + std::to_string(r) + " of card " + std::to_string(c) + " with a longer label";
      NodeId text = text_leaf(tree, label, 13);
      s.drawables.push_back({Drawable::Kind::Label, text, label});
      LayoutStyle spacer;
      // The empty leaf takes the row's spare width and so pushes the control to the far end.
      spacer.flex_grow = 1;
      NodeId gap = tree.new_leaf(spacer).value();
      LayoutStyle control;
      control.width = Dimension::points(220);
      control.height = Dimension::points(28);
      NodeId slot = tree.new_leaf(control).value();
      s.drawables.push_back({Drawable::Kind::Control, slot, {}});
      LayoutStyle row;
      row.align_items = Align::Center;
      card_rows.push_back(tree.new_with_children(row, {text, gap, slot}).value());
    }
    LayoutStyle card = LayoutStyle::column();
    card.padding = Edges::all(16);
    card.row_gap = 12;
    cards.push_back(tree.new_with_children(card, card_rows).value());
    s.drawables.push_back({Drawable::Kind::Card, cards.back(), {}});
  }
  LayoutStyle page = LayoutStyle::column();
  // At the default window the pane gets 1280 − 264 = 1016 units, so this limit of 1040 takes
  // effect only in a wider one.
  page.max_width = Dimension::points(1040);
  page.row_gap = 20;
  page.padding = Edges::all(24);
  NodeId content = tree.new_with_children(page, cards).value();
  LayoutStyle scroll = LayoutStyle::column();
  scroll.flex_grow = 1;
  scroll.overflow = Overflow::Scroll;
  NodeId pane = tree.new_with_children(scroll, {content}).value();
  s.root = tree.new_with_children(LayoutStyle{}, {nav, pane}).value();
}

// Needs a computed layout for every node in the list. The text renderer must be bound to the same
// scene, since fills go to the scene directly and texts go through the renderer.
void record(const Screen& s, Scene& scene, TextRenderer& text, const Theme& theme) {
  scene.clear();
  for (const auto& d : s.drawables) {
    Rect r = *s.tree.absolute_rect(d.node);
    switch (d.kind) {
    case Drawable::Kind::NavRow:
      scene.fill(Affine::identity(), RoundedRect{r.inset(8, 4), theme.corner_radius}, theme.colors.hover_surface);
      // An 18 by 18 square, centred in the 40-unit row: 11 units lie above it and 11 below.
      Icon::draw(
          scene, Affine::identity(), 7, theme.colors.text_primary, Rect{r.x0 + 21, r.y0 + 11, r.x0 + 39, r.y0 + 29});
      text.draw_text(d.text, 14, theme.colors.text_primary, Point{r.x0 + 52, r.y0 + 11.25});
      break;
    case Drawable::Kind::Card:
      scene.fill(Affine::identity(), RoundedRect{r, theme.corner_radius}, theme.colors.surface_raised);
      break;
    case Drawable::Kind::Label: {
      TextStyle style;
      style.size = 13;
      // Size 13 and the laid-out width repeat what text_leaf measured with, so the drawn text fits
      // its rectangle.
      style.max_width = r.width();
      text.draw_text(d.text, style, theme.colors.text_primary, r.origin());
      break;
    }
    case Drawable::Kind::Control:
      // A radius of 14 is half the control's height of 28, which rounds its ends fully.
      scene.fill(Affine::identity(), RoundedRect{r, 14}, theme.colors.accent);
      break;
    }
  }
}

void BM_LayoutScreenFixedText(benchmark::State& state) {
  FixedAdvanceTextMeasurer measurer;
  Screen screen;
  for (auto _ : state) {
    build(screen);
    benchmark::DoNotOptimize(screen.tree.compute_layout(screen.root, Size{window_width, window_height}, measurer));
  }
  // Each build starts from a cleared tree, so this counts one screen: 23 for the sidebar, 10 × 33
  // for the cards and 3 around them, 356 in all.
  state.counters["nodes"] = static_cast<double>(screen.tree.node_count());
}
BENCHMARK(BM_LayoutScreenFixedText);

// Every layout after the first: the measurer remembers the texts.
void BM_LayoutScreenPangoText(benchmark::State& state) {
  PangoTextMeasurer measurer;
  Screen screen;
  for (auto _ : state) {
    build(screen);
    benchmark::DoNotOptimize(screen.tree.compute_layout(screen.root, Size{window_width, window_height}, measurer));
  }
}
BENCHMARK(BM_LayoutScreenPangoText);

// The first layout of a window: a new measurer that has measured nothing yet.
void BM_FirstLayoutScreenPangoText(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    // Created inside the loop, so setting up and destroying the measurer is timed too.
    PangoTextMeasurer measurer;
    build(screen);
    benchmark::DoNotOptimize(screen.tree.compute_layout(screen.root, Size{window_width, window_height}, measurer));
  }
}
BENCHMARK(BM_FirstLayoutScreenPangoText)->Unit(benchmark::kMillisecond);

// Times recording alone: the layout is computed once, and record() clears the scene each time, so
// the counter shows the commands of a single screen.
void BM_RecordScene(benchmark::State& state) {
  FixedAdvanceTextMeasurer measurer;
  Screen screen;
  build(screen);
  (void)screen.tree.compute_layout(screen.root, Size{window_width, window_height}, measurer);
  Scene scene;
  TextRenderer text(scene, measurer);
  Theme theme = Theme::dark();
  for (auto _ : state) {
    record(screen, scene, text, theme);
    benchmark::DoNotOptimize(scene.commands().data());
  }
  state.counters["commands"] = static_cast<double>(scene.commands().size());
}
BENCHMARK(BM_RecordScene);

void BM_RenderScene(benchmark::State& state) {
  // The scale enlarges the output, not the scene: at 2 the same commands fill 2560 by 1600 pixels,
  // four times as many as at 1.
  double scale = static_cast<double>(state.range(0));
  PangoTextMeasurer measurer;
  Screen screen;
  build(screen);
  (void)screen.tree.compute_layout(screen.root, Size{window_width, window_height}, measurer);
  Scene scene;
  TextRenderer text(scene, measurer);
  Theme theme = Theme::dark();
  record(screen, scene, text, theme);
  CairoRenderer renderer;
  RenderOptions options{
      static_cast<int>(window_width * scale), static_cast<int>(window_height * scale), scale, theme.colors.background};
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.render(scene, options));
  }
}
BENCHMARK(BM_RenderScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
