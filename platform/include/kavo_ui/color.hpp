#pragma once
// Colours of the toolkit: straight (not premultiplied) sRGB components in
// 0..1 as f32, and the contrast measures used to pick readable text.

#include <algorithm>
#include <cstdint>

namespace kavo_ui {

struct Color {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
  float a = 1.0F;

  static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return Color{r / 255.0F, g / 255.0F, b / 255.0F, a / 255.0F};
  }
  // 0xRRGGBB, opaque.
  static constexpr Color hex(std::uint32_t rgb) {
    return rgba8(
        static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
  }

  constexpr Color with_alpha(float alpha) const { return Color{r, g, b, std::clamp(alpha, 0.0F, 1.0F)}; }

  friend bool operator==(const Color&, const Color&) = default;
};

// Relative luminance of the colour's RGB (alpha ignored), 0 for black to 1
// for white, from the linearised sRGB components.
double relative_luminance(const Color& color);

// Contrast ratio of two colours, 1 (same luminance) to 21 (black on white);
// symmetric. Alpha is ignored: callers compare opaque colours.
double contrast_ratio(const Color& first, const Color& second);

} // namespace kavo_ui
