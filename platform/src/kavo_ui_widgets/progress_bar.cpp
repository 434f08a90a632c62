/*
 * Draws a horizontal bar with an optional caption above it, either filled to a known fraction or
 * with a segment that runs across while progress is unknown. The animated flag picks between the
 * two for the fill, the percentage and the accessibility value. Layout reserves room for the
 * caption, draw paints from the placed rectangle, and mark_drawn moves the segment on for the next
 * frame.
 */
#include <kavo_ui/widgets/progress_bar.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace kavo_ui {
namespace {

constexpr double label_gap = 8.0;
constexpr double preferred_width = 220.0;
// About one and a half seconds for the segment to cross at 60 frames a second.
constexpr double phase_step = 1.0 / 90.0;
constexpr double segment_share = 0.3;

// NaN is caught first because std::clamp would hand it back unchanged, and percent_text and
// fill_rect would then compute with it. Infinities clamp to 0 or 1.
float clamp_fraction(float value) {
  if (std::isnan(value)) {
    return 0.0F;
  }
  return std::clamp(value, 0.0F, 1.0F);
}

// Rounds to the nearest whole percent, so 0.996 already reads 100% while the fill is still just
// short of the end.
std::string percent_text(float fraction) {
  return std::to_string(static_cast<int>(std::lround(fraction * 100.0F))) + "%";
}

} // namespace

ProgressBar::ProgressBar(float fraction) : done(clamp_fraction(fraction)) {
}

ProgressBar ProgressBar::indeterminate() {
  ProgressBar bar;
  bar.animated = true;
  return bar;
}

ProgressBar& ProgressBar::with_label(std::string_view label) & {
  caption = std::string(label);
  redraw = true;
  return *this;
}

ProgressBar& ProgressBar::with_label_owned(std::string label) & {
  caption = std::move(label);
  redraw = true;
  return *this;
}

// The track sits on the bottom edge of the widget; whatever height is above it belongs to the
// caption.
Rect ProgressBar::track_rect() const {
  return Rect{rect.x0, rect.y1 - track_height, rect.x1, rect.y1};
}

Rect ProgressBar::fill_rect() const {
  Rect track = track_rect();
  if (!animated) {
    return Rect{track.x0, track.y0, track.x0 + track.width() * done, track.y1};
  }
  // The segment enters from the left and leaves at the right.
  double span = track.width() * (1.0 + segment_share);
  // For a track 100 wide starting at 0, span is 130: phase 0 puts the segment at -30 to 0, phase
  // 0.5 at 35 to 65, and phase 1 would put it at 100 to 130. Both ends of a cycle are thus out of
  // sight, and the jump back to the start does not show.
  double x0 = track.x0 - track.width() * segment_share + span * phase;
  double x1 = x0 + track.width() * segment_share;
  return Rect{std::max(x0, track.x0), track.y0, std::min(x1, track.x1), track.y1};
}

NodeId ProgressBar::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  LayoutStyle style;
  double height = track_height;
  if (caption) {
    height += context.text().line_height(label_size) + label_gap;
  }
  style.height = Dimension::points(height);
  style.min_width = Dimension::points(0.0);
  // The height is captured by value, so the callback does not depend on this function's locals.
  // The preferred width counts only when layout has no width to offer.
  return measured_leaf_node(tree, registry, *this, style, [height](MeasureContext& measure) {
    return Size{measure.known_width.value_or(preferred_width), height};
  });
}

void ProgressBar::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

void ProgressBar::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext&) {
  // The theme is at hand only while drawing, so its motion setting is kept in a member.
  suppressed = theme.reduced_motion;
  if (caption) {
    text.set_transform(transform);
    TextStyle style;
    style.size = label_size;
    std::string amount = animated ? std::string() : percent_text(done);
    double amount_width = amount.empty() ? 0.0 : text.measure(amount, style).width;
    // A bar 220 wide with an amount 30 wide leaves the caption 178. A very narrow bar gives 0, not
    // a negative width.
    style.max_width = std::max(rect.width() - amount_width - 12.0, 0.0);
    text.draw_text(*caption, style, theme.colors.text_primary, rect.origin());
    if (!amount.empty()) {
      TextStyle plain;
      plain.size = label_size;
      text.draw_text(amount, plain, theme.colors.text_muted, Point{rect.x1 - amount_width, rect.y0});
    }
  }
  Rect track = track_rect();
  scene.fill(transform, RoundedRect{track, track_height / 2}, theme.colors.pressed_surface);
  Rect filled = fill_rect();
  if (filled.width() > 0.0) {
    scene.fill(transform, RoundedRect{filled, track_height / 2}, theme.colors.accent);
  }
}

std::optional<AccessibilityRecord> ProgressBar::accessibility() const {
  AccessibilityRecord record;
  record.role = accessibility_role::progress;
  if (caption) {
    record.with_name(*caption);
  }
  if (!animated) {
    record.with_value(percent_text(done));
  }
  return record;
}

void ProgressBar::collect_damage(std::vector<Rect>& damage) const {
  if (needs_redraw()) {
    damage.push_back(rect);
  }
}

// The phase moves only after a drawn frame, and only while animation is wanted. Taking off 1
// instead of resetting to 0 keeps the remainder, so the pace stays even across cycles.
void ProgressBar::mark_drawn() {
  redraw = false;
  if (needs_animation_frame()) {
    phase += phase_step;
    if (phase >= 1.0) {
      phase -= 1.0;
    }
  }
}

} // namespace kavo_ui
