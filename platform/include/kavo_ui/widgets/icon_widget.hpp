#pragma once
// One glyph of the toolkit's icon set, optionally on a rounded tile.

#include <kavo_ui/widgets/support.hpp>

#include <kavo_ui/color.hpp>

#include <cstdint>
#include <optional>

namespace kavo_ui {

class IconWidget : public Widget {
public:
  static constexpr double default_size = 20.0;

  explicit IconWidget(std::uint8_t code);

  // The side of the glyph's square.
  IconWidget& with_size(double size) &;
  IconWidget&& with_size(double size) && { return std::move(with_size(size)); }
  // Room around the glyph, inside the widget (and the tile).
  IconWidget& with_padding(double padding) &;
  IconWidget&& with_padding(double padding) && { return std::move(with_padding(padding)); }
  // The glyph's colour; the theme's primary text colour when unset.
  IconWidget& with_color(Color color) &;
  IconWidget&& with_color(Color color) && { return std::move(with_color(color)); }
  // A rounded tile of this colour behind the glyph.
  IconWidget& with_background(Color color) &;
  IconWidget&& with_background(Color color) && { return std::move(with_background(color)); }

  std::uint8_t code() const { return glyph; }
  double size() const { return side; }
  double padding() const { return inset; }
  // The square the glyph is drawn into.
  Rect glyph_square() const { return rect.inset(inset, inset); }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event&, EventContext&) override {}
  std::string_view type_name() const override { return "IconWidget"; }
  Rect get_rect() const override { return rect; }
  bool is_layout_dirty() const override { return rect == Rect{}; }

private:
  std::uint8_t glyph;
  double side = default_size;
  double inset = 0.0;
  std::optional<Color> color;
  std::optional<Color> background;
  Rect rect;
};

} // namespace kavo_ui
