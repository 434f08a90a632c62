#pragma once
// A badge: a short text on a pill, in one of the theme's named tones or in a
// colour of its own.

#include <kavo_ui/widgets/support.hpp>

#include <kavo_ui/color.hpp>
#include <kavo_ui/theme.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kavo_ui {

class Badge : public Widget {
public:
  static constexpr double text_size = 12.0;

  // A tone byte of the theme (tone::positive, tone::attention,
  // tone::neutral); an unknown byte reads as neutral.
  static Badge with_tone(std::string_view text, std::uint8_t tone);
  // A colour of its own: the pill is a translucent fill of it and the text
  // is drawn in it.
  static Badge with_color(std::string_view text, Color color);

  const std::string& text() const { return label; }
  const std::variant<std::uint8_t, Color>& colour_choice() const { return choice; }
  // The pill's fill and text colour under the theme.
  ToneColors resolved_colors(const Theme& theme) const;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event&, EventContext&) override {}
  std::string_view type_name() const override { return "Badge"; }
  Rect get_rect() const override { return rect; }
  std::optional<AccessibilityRecord> accessibility() const override;
  bool needs_redraw() const override { return redraw; }
  void mark_drawn() override { redraw = false; }
  bool is_layout_dirty() const override { return rect == Rect{}; }

private:
  Badge(std::string_view text, std::variant<std::uint8_t, Color> choice);

  std::string label;
  std::variant<std::uint8_t, Color> choice;
  Rect rect;
  bool redraw = true;
};

} // namespace kavo_ui
