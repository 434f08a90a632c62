#pragma once
// The toolkit's icon set: simple vector glyphs addressed by a one-byte code.
// Drawing an icon records one icon command; a renderer expands the command
// into the glyph's shapes with `icon_shapes`.

#include <kavo_ui/color.hpp>
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/scene.hpp>

#include <cstdint>
#include <vector>

namespace kavo_ui {

// One part of a glyph in the 24 × 24 design square: a filled shape or a
// stroked outline (round caps and joins).
struct GlyphPart {
  Shape shape;
  bool filled = false;
  double stroke_width = 2.0;
};

struct Icon {
  // Draws the glyph of `code` into the square in one colour. A code outside
  // the set draws a neutral placeholder (an outlined rounded square).
  static void draw(Scene& scene, const Affine& transform, std::uint8_t code, Color color, const Rect& square);

  static bool is_known(std::uint8_t code);
  // The glyph of the code (the placeholder for an unknown code), in the
  // 24 × 24 design square.
  static const std::vector<GlyphPart>& glyph(std::uint8_t code);
};

inline constexpr double icon_design_size = 24.0;

// The commands that draw a recorded icon: the glyph's parts scaled into the
// icon's square, under the icon's transform.
std::vector<SceneCommand> icon_shapes(const IconCommand& icon);

} // namespace kavo_ui
