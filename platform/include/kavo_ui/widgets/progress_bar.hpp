#pragma once
// A progress bar: a track filled to a fraction, or an indeterminate bar whose
// segment keeps moving, with an optional label above it.

#include <kavo_ui/widgets/support.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class ProgressBar : public Widget {
public:
  static constexpr double track_height = 6.0;
  static constexpr double label_size = 13.0;

  // The fraction done, 0 to 1; a value outside is clamped and one that is
  // not a number reads as 0.
  explicit ProgressBar(float fraction);
  static ProgressBar indeterminate();

  ProgressBar& with_label(std::string_view label) &;
  ProgressBar&& with_label(std::string_view label) && { return std::move(with_label(label)); }
  ProgressBar& with_label_owned(std::string label) &;
  ProgressBar&& with_label_owned(std::string label) && { return std::move(with_label_owned(std::move(label))); }

  float fraction() const { return done; }
  bool is_indeterminate() const { return animated; }
  const std::optional<std::string>& label() const { return caption; }
  // Where the bar's track and its filled part are drawn.
  Rect track_rect() const;
  Rect fill_rect() const;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  std::string_view type_name() const override { return "ProgressBar"; }
  Rect get_rect() const override { return rect; }
  std::optional<AccessibilityRecord> accessibility() const override;
  std::optional<std::string> presence_key() const override { return caption; }
  void collect_damage(std::vector<Rect>& damage) const override;
  bool needs_animation_frame() const override { return animated && !suppressed; }
  bool needs_redraw() const override { return redraw || needs_animation_frame(); }
  void mark_drawn() override;
  bool is_layout_dirty() const override { return rect == Rect{}; }

private:
  ProgressBar() = default;

  float done = 0.0F;
  std::optional<std::string> caption;
  bool animated = false;
  // Set while the theme asks for reduced motion: the bar stands still.
  bool suppressed = false;
  bool redraw = true;
  // Where the indeterminate segment is, 0 to 1; advanced once per drawn
  // frame. It starts inside the track so the first frame shows it.
  double phase = 0.25;
  Rect rect;
};

} // namespace kavo_ui
