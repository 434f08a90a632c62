#pragma once
// A sparkline: a small line chart of a series of values, drawn from left to
// right over a soft fill, scaled between a lower and an upper bound.

#include <kavo_ui/widgets/support.hpp>

#include <kavo_ui/color.hpp>

#include <optional>
#include <vector>

namespace kavo_ui {

class Sparkline : public Widget {
public:
  static constexpr double default_width = 160.0;
  static constexpr double default_height = 40.0;

  explicit Sparkline(std::vector<float> values);

  // The value at the chart's top; the largest value when unset.
  Sparkline& with_upper_bound(float bound) &;
  Sparkline&& with_upper_bound(float bound) && { return std::move(with_upper_bound(bound)); }
  // The value at the chart's bottom; 0 when unset.
  Sparkline& with_lower_bound(float bound) &;
  Sparkline&& with_lower_bound(float bound) && { return std::move(with_lower_bound(bound)); }
  // The line's colour; the theme's accent when unset.
  Sparkline& with_color(Color color) &;
  Sparkline&& with_color(Color color) && { return std::move(with_color(color)); }
  Sparkline& with_size(double width, double height) &;
  Sparkline&& with_size(double width, double height) && { return std::move(with_size(width, height)); }

  const std::vector<float>& values() const { return series; }
  // The chart's points in window coordinates, one per value; values that
  // are not numbers sit on the lower bound.
  std::vector<Point> points() const;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event&, EventContext&) override {}
  std::string_view type_name() const override { return "Sparkline"; }
  Rect get_rect() const override { return rect; }
  bool is_layout_dirty() const override { return rect == Rect{}; }

private:
  std::vector<float> series;
  std::optional<float> upper;
  std::optional<float> lower;
  std::optional<Color> color;
  double width = default_width;
  double height = default_height;
  Rect rect;
};

} // namespace kavo_ui
