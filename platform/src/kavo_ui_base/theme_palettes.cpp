// The named palettes of the desktop. Each gives the base roles; the badge
// tones are mixed from the status colours and the panel so that every palette
// gets readable badges without listing six more colours.

#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kavo_ui {
namespace {

// One row of the tables below, filled by position. The colours share one type, so swapping two
// fields without swapping their columns still compiles and silently exchanges the colours.
struct Palette {
  std::string_view name;
  std::uint32_t background;
  std::uint32_t surface;
  std::uint32_t surface_raised;
  std::uint32_t hover_surface;
  std::uint32_t pressed_surface;
  std::uint32_t border;
  std::uint32_t accent;
  std::uint32_t focus;
  std::uint32_t text_primary;
  std::uint32_t text_secondary;
  std::uint32_t text_muted;
  std::uint32_t success;
  std::uint32_t warning;
  std::uint32_t danger;
  double corner_radius;
};

// Columns: background, surface, raised, hover, pressed, border, accent,
// focus, primary, secondary and muted text, success, warning, danger, radius.
// clang-format off
constexpr std::array<Palette, 11> palettes{{
    {"Light", 0xECEEF2, 0xF8F9FB, 0xFFFFFF, 0xE6E9EE, 0xD9DDE4, 0xC9CFD8, 0x2F62C9, 0x1B4FB8,
     0x16191E, 0x3A414C, 0x545C69, 0x1A7F37, 0x8A5A00, 0xC42B1C, 8.0},
    {"Kavo Blue", 0x0C1628, 0x112038, 0x182B48, 0x20365A, 0x29426A, 0x2E4A74, 0x4C8DFF, 0x8DB8FF,
     0xEAF1FF, 0xB8C8E3, 0x93A6C6, 0x4CC38A, 0xE0B34A, 0xFF6B6B, 10.0},
    {"Catppuccin Mocha", 0x181825, 0x1E1E2E, 0x313244, 0x3B3D52, 0x45475A, 0x45475A, 0x89B4FA, 0xB4BEFE,
     0xCDD6F4, 0xBAC2DE, 0xA6ADC8, 0xA6E3A1, 0xF9E2AF, 0xF38BA8, 10.0},
    {"Catppuccin Latte", 0xDCE0E8, 0xEFF1F5, 0xF7F8FA, 0xE6E9EF, 0xCCD0DA, 0xBCC0CC, 0x1E66F5, 0x5460D6,
     0x363A4F, 0x4C4F69, 0x5C5F77, 0x2F7A1F, 0x9A5A0B, 0xB80D32, 10.0},
    {"Dracula", 0x21222C, 0x282A36, 0x343746, 0x3E4153, 0x44475A, 0x44475A, 0xBD93F9, 0xFF79C6,
     0xF8F8F2, 0xD7D8E0, 0xA9B1D6, 0x50FA7B, 0xF1FA8C, 0xFF5555, 6.0},
    {"Nord", 0x242933, 0x2E3440, 0x3B4252, 0x434C5E, 0x4C566A, 0x4C566A, 0x88C0D0, 0x81A1C1,
     0xECEFF4, 0xD8DEE9, 0xAEB6C4, 0xA3BE8C, 0xEBCB8B, 0xD08770, 6.0},
    {"Gruvbox", 0x1D2021, 0x282828, 0x32302F, 0x3C3836, 0x504945, 0x504945, 0x83A598, 0xFABD2F,
     0xEBDBB2, 0xD5C4A1, 0xBDAE93, 0xB8BB26, 0xFABD2F, 0xFB4934, 4.0},
    {"Gruvbox Light", 0xF2E5BC, 0xFBF1C7, 0xF9F5D7, 0xEBDBB2, 0xD5C4A1, 0xD5C4A1, 0x076678, 0xAF3A03,
     0x282828, 0x3C3836, 0x504945, 0x5F5A0A, 0x8F5A0E, 0x9D0006, 4.0},
    {"Solarized", 0x002B36, 0x073642, 0x0B3F4C, 0x104856, 0x165262, 0x1F5C6B, 0x268BD2, 0x2AA198,
     0xEEE8D5, 0xC5CCC6, 0xA3B0B0, 0x859900, 0xB58900, 0xDC322F, 4.0},
    {"OLED", 0x000000, 0x000000, 0x0E0E10, 0x1A1A1D, 0x26262A, 0x2E2E33, 0x3D7BFF, 0x8AB4FF,
     0xFFFFFF, 0xC4C4C8, 0x9C9CA3, 0x3FB950, 0xD29922, 0xF85149, 8.0},
    {"Beige", 0xE9E1CF, 0xF4EEE1, 0xFBF7EE, 0xEBE3D2, 0xDED3BC, 0xD0C3A8, 0x8A5A2B, 0x6B4A8C,
     0x2B261E, 0x4A4236, 0x5E5547, 0x3B6E36, 0x7D5700, 0xA3302B, 10.0},
}};

// Kept out of the array, so Theme::named does not find it by name; Theme::high_contrast is the way
// to it.
constexpr Palette high_contrast_palette{"High Contrast", 0x000000, 0x000000, 0x0A0A0A, 0x1F1F1F, 0x333333, 0xFFFFFF,
    0xFFD400, 0x00E5FF, 0xFFFFFF, 0xFFFFFF, 0xE6E6E6, 0x3DFF6E, 0xFFD400, 0xFF7A7A, 4.0};
// clang-format on

constexpr std::string_view configured_name = "Configured";

Color mix(Color from, Color to, float amount) {
  // Linear in each channel: amount 0 gives from, 1 gives to, and going from 0.2 to 0.7 by 0.18
  // gives 0.29. The result is opaque whatever the alpha of the inputs.
  auto blend = [amount](float a, float b) { return a + (b - a) * amount; };
  return Color{blend(from.r, to.r), blend(from.g, to.g), blend(from.b, to.b), 1.0F};
}

// A badge fill is the status colour faded into the panel; its text is the
// status colour pulled toward the panel's text until it reads on that fill.
ToneColors tone_of(Color status, const Colors& c) {
  // The fill is 82% panel and 18% status colour. It stays fixed while the text colour is searched
  // for.
  Color fill = mix(c.surface, status, 0.18F);
  // Tries the pure status colour first, then steps of a tenth up to about 0.9, and stops at the
  // first that reads, so the badge text keeps as much of its hue as possible.
  for (float toward_text = 0.0F; toward_text < 1.0F; toward_text += 0.1F) {
    Color text = mix(status, c.text_primary, toward_text);
    if (contrast_ratio(text, fill) >= 4.5) {
      return ToneColors{fill, text};
    }
  }
  // Reached when no mixture had enough contrast. The panel's plain text colour is then taken
  // without a further test.
  return ToneColors{fill, c.text_primary};
}

Theme from_palette(const Palette& p) {
  Theme t;
  t.name = std::string(p.name);
  auto& c = t.colors;
  c.background = Color::hex(p.background);
  c.surface = Color::hex(p.surface);
  c.surface_raised = Color::hex(p.surface_raised);
  c.hover_surface = Color::hex(p.hover_surface);
  c.pressed_surface = Color::hex(p.pressed_surface);
  c.border = Color::hex(p.border);
  c.accent = Color::hex(p.accent);
  c.focus = Color::hex(p.focus);
  c.text_primary = Color::hex(p.text_primary);
  c.text_secondary = Color::hex(p.text_secondary);
  c.text_muted = Color::hex(p.text_muted);
  c.success = Color::hex(p.success);
  c.warning = Color::hex(p.warning);
  c.danger = Color::hex(p.danger);
  // tone_of reads the surface and the primary text from c, so the tones must be mixed after those
  // roles are set.
  c.tones[tone::positive] = tone_of(c.success, c);
  c.tones[tone::attention] = tone_of(c.warning, c);
  // Neutral badges reuse two roles of the palette as they are; their contrast is not computed, so
  // a new palette row must choose hover and secondary text that read together.
  c.tones[tone::neutral] = ToneColors{c.hover_surface, c.text_secondary};
  t.corner_radius = p.corner_radius;
  return t;
}

} // namespace

std::optional<Theme> Theme::named(std::string_view name) {
  // Dark is not a row of the table, since its badge tones are chosen by hand in dark(), so it is
  // answered before the search.
  if (name == "Dark") {
    return dark();
  }
  // The match is exact, including case and spaces: "nord" finds nothing, "Nord" does.
  auto found = std::find_if(palettes.begin(), palettes.end(), [name](const Palette& p) { return p.name == name; });
  if (found == palettes.end()) {
    return std::nullopt;
  }
  // The theme is built anew on each call, tones included, so the caller may change it without
  // affecting later lookups.
  return from_palette(*found);
}

Theme Theme::configured() {
  // Starts out with the dark colours under another name. named() does not know that name and
  // returns nothing for it.
  Theme t = dark();
  t.name = std::string(configured_name);
  return t;
}

Theme Theme::high_contrast() {
  // Goes through the same mixing as the named palettes, so its badges also get their text from the
  // contrast search.
  return from_palette(high_contrast_palette);
}

} // namespace kavo_ui
