#pragma once
// The look of the toolkit: a named palette, the corner radius and the
// scale and motion settings that widgets read when they draw.

#include <kavo_ui/color.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

// The fill and the text colour of a badge of one tone.
struct ToneColors {
  Color fill;
  Color text;
  friend bool operator==(const ToneColors&, const ToneColors&) = default;
};

// Named badge tones, one byte. A byte outside the list reads as neutral.
namespace tone {
inline constexpr std::uint8_t positive = 0;  // active, current, in use
inline constexpr std::uint8_t attention = 1; // wants a look
inline constexpr std::uint8_t neutral = 2;   // available, standard, idle
} // namespace tone

struct Colors {
  Color background;      // the window behind everything
  Color surface;         // panels and the sidebar
  Color surface_raised;  // cards on a panel
  Color hover_surface;   // under the pointer
  Color pressed_surface; // while the primary button is down
  Color border;
  Color accent;
  Color focus; // keyboard focus rings
  Color text_primary;
  Color text_secondary;
  Color text_muted;
  Color success;
  Color warning;
  Color danger;
  std::array<ToneColors, 3> tones;

  // A text colour for drawing on the accent whose contrast with it is at
  // least `min_contrast`: the primary text colour, else the background,
  // else white or black. When no colour reaches the ratio (above 21 no
  // colour can), the one with the highest contrast.
  Color on_accent(double min_contrast = 4.5) const;

  ToneColors tone(std::uint8_t tone_byte) const;

  friend bool operator==(const Colors&, const Colors&) = default;
};

struct Theme {
  std::string name;
  Colors colors;
  double corner_radius = 8.0; // logical pixels at scale 1
  float ui_scale = 1.0F;
  float text_scale = 1.0F;
  bool reduced_motion = false;

  // The program's look: a dark desktop palette with a blue accent.
  static Theme dark();
  // The desktop's palettes by their names ("Dark", "Light", "Nord" …); none
  // for a name the toolkit does not know. Names compare exactly.
  static std::optional<Theme> named(std::string_view name);
  // The palette the person configured for the desktop. This device has no
  // desktop configuration of its own, so it is the dark palette.
  static Theme configured();
  // Black and white with a yellow accent, for low vision.
  static Theme high_contrast();

  Theme with_ui_scale(float scale) const;
  Theme with_text_scale(float scale) const;

  friend bool operator==(const Theme&, const Theme&) = default;
};

} // namespace kavo_ui
