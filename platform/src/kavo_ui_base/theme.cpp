/*
 * Builds the dark theme and picks colours and scales from a theme. Palette lookups return a usable
 * colour for every input: the best candidate when none has enough contrast, neutral when a tone is
 * unknown.
 */
#include <kavo_ui/theme.hpp>

#include <cmath>

namespace kavo_ui {

Color Colors::on_accent(double min_contrast) const {
  const Color candidates[] = {text_primary, background, Color::hex(0xFFFFFF), Color::hex(0x000000)};
  const Color* best = &candidates[0];
  double best_ratio = 0.0;
  for (const auto& c : candidates) {
    // Contrast is measured with the candidate made opaque, though the colour is returned with its
    // own alpha.
    double ratio = contrast_ratio(c.with_alpha(1.0F), accent);
    if (ratio >= min_contrast) {
      // The first candidate that suffices wins, not the strongest, so the theme's own colours come
      // before white and black.
      return c;
    }
    if (ratio > best_ratio) {
      best_ratio = ratio;
      best = &c;
    }
  }
  return *best;
}

ToneColors Colors::tone(std::uint8_t tone_byte) const {
  // The byte is an index into tones; the bounds check keeps unknown values from reading past the
  // array.
  return tone_byte < tones.size() ? tones[tone_byte] : tones[tone::neutral];
}

Theme Theme::dark() {
  Theme t;
  t.name = "Dark";
  auto& c = t.colors;
  c.background = Color::hex(0x1B1D22);
  c.surface = Color::hex(0x22252B);
  c.surface_raised = Color::hex(0x2A2E35);
  c.hover_surface = Color::hex(0x30343C);
  c.pressed_surface = Color::hex(0x3A3F49);
  c.border = Color::hex(0x3D424D);
  c.accent = Color::hex(0x3D6FD6);
  c.focus = Color::hex(0x8AB4FF);
  c.text_primary = Color::hex(0xECEEF1);
  c.text_secondary = Color::hex(0xB4B9C2);
  c.text_muted = Color::hex(0x8B919C);
  c.success = Color::hex(0x3FB950);
  c.warning = Color::hex(0xD29922);
  c.danger = Color::hex(0xF85149);
  c.tones[tone::positive] = ToneColors{Color::hex(0x1F3D2B), Color::hex(0x7EE2A0)};
  c.tones[tone::attention] = ToneColors{Color::hex(0x40331A), Color::hex(0xF2C36B)};
  c.tones[tone::neutral] = ToneColors{Color::hex(0x30343C), Color::hex(0xC3C8D0)};
  t.corner_radius = 8.0;
  return t;
}

Theme Theme::with_ui_scale(float scale) const {
  Theme t = *this;
  // The scale is replaced, not multiplied: applying 2 twice still gives 2.
  t.ui_scale = scale;
  return t;
}

Theme Theme::with_text_scale(float scale) const {
  Theme t = *this;
  t.text_scale = scale;
  return t;
}

} // namespace kavo_ui
