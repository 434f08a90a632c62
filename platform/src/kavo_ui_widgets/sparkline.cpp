/*
 * Draws a series of numbers as a small line chart with a faint fill below the line. The chained
 * setters hold bounds, color and size, build_layout asks for a leaf of that fixed size, and
 * apply_layout stores the rectangle the leaf was given. When drawing, points() maps each sample
 * into that rectangle, so layout must come before drawing.
 */
#include <kavo_ui/widgets/sparkline.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cmath>

namespace kavo_ui {
namespace {

constexpr double line_width = 2.0;

} // namespace

Sparkline::Sparkline(std::vector<float> values) : series(std::move(values)) {
}

Sparkline& Sparkline::with_upper_bound(float bound) & {
  upper = bound;
  return *this;
}

Sparkline& Sparkline::with_lower_bound(float bound) & {
  lower = bound;
  return *this;
}

Sparkline& Sparkline::with_color(Color c) & {
  color = c;
  return *this;
}

Sparkline& Sparkline::with_size(double w, double h) & {
  // NaN and infinite sizes fall back to the default, while a negative one becomes 0.
  width = std::isfinite(w) ? std::max(w, 0.0) : default_width;
  height = std::isfinite(h) ? std::max(h, 0.0) : default_height;
  return *this;
}

std::vector<Point> Sparkline::points() const {
  // The scale starts at 0 unless a lower bound is set, not at the smallest sample: 2, 5, 3 spans 0
  // to 5.
  double lo = lower.value_or(0.0F);
  double hi = lo;
  if (upper) {
    hi = *upper;
  } else {
    for (float v : series) {
      if (std::isfinite(v)) {
        hi = std::max(hi, static_cast<double>(v));
      }
    }
  }
  // Room for half the line above the top and below the bottom.
  double top = rect.y0 + line_width;
  double bottom = rect.y1 - line_width;
  double range = hi - lo;
  std::vector<Point> out;
  out.reserve(series.size());
  // Five samples have four gaps, so a width of 100 gives steps of 25. A single sample would divide
  // by zero.
  double step = series.size() > 1 ? rect.width() / static_cast<double>(series.size() - 1) : 0.0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    // A sample that is not finite sits at the low end but keeps its slot, so its neighbours do not
    // shift.
    double v = std::isfinite(series[i]) ? series[i] : lo;
    // An empty or inverted range puts everything at the bottom.
    double share = range > 0.0 ? std::clamp((v - lo) / range, 0.0, 1.0) : 0.0;
    out.push_back(Point{rect.x0 + step * static_cast<double>(i), bottom - (bottom - top) * share});
  }
  return out;
}

NodeId Sparkline::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.width = Dimension::points(width);
  style.height = Dimension::points(height);
  style.flex_shrink = 0.0;
  return leaf_node(tree, registry, *this, style);
}

void Sparkline::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

void Sparkline::draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PaintContext&) {
  std::vector<Point> pts = points();
  if (pts.size() < 2) {
    return;
  }
  Color line = color.value_or(theme.colors.accent);
  BezPath area;
  area.move_to(Point{pts.front().x, rect.y1});
  for (const Point& p : pts) {
    area.line_to(p);
  }
  area.line_to(Point{pts.back().x, rect.y1}).close();
  scene.fill(transform, area, line.with_alpha(0.16F));

  BezPath path;
  path.move_to(pts.front());
  for (std::size_t i = 1; i < pts.size(); ++i) {
    path.line_to(pts[i]);
  }
  StrokeStyle stroke = StrokeStyle::with_width(line_width);
  stroke.join = LineJoin::Round;
  stroke.cap = LineCap::Round;
  scene.stroke(stroke, transform, path, line);
}

} // namespace kavo_ui
