#pragma once
// Keyboard input sources and the whole input configuration as the session
// applies it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings_store {

// The most sources that are active at once: the interoperable XKB group limit.
inline constexpr std::size_t max_keyboard_sources = 4;

// The layout used when nothing else names one.
inline constexpr std::string_view fallback_keyboard_layout = "us";

// An XKB layout, optionally with a variant. Its code is the layout name, or
// the layout and variant names joined by a colon ("us", "us:colemak").
struct KeyboardInputSource {
  std::string layout;
  std::optional<std::string> variant;

  // Accepts "layout" or "layout:variant" where each name is 1 to 64 ASCII
  // letters, digits, '_' or '-' (the characters XKB names use); refuses
  // anything else with a message.
  static std::expected<KeyboardInputSource, std::string> parse(std::string_view text);

  std::string code() const;
};

// The session's input configuration: every input preference, with the pointer
// acceleration as one flag (adaptive or flat).
struct RichInputConfig {
  bool natural_scroll = false;
  std::optional<bool> touchpad_natural_scroll = true;
  std::optional<bool> mouse_natural_scroll = false;
  bool tap_to_click = true;
  double pointer_speed = 0.5;
  std::optional<double> touchpad_pointer_speed;
  std::optional<double> mouse_pointer_speed;
  double key_repeat = 0.5;
  std::optional<std::uint32_t> key_repeat_delay_ms;
  std::optional<std::uint32_t> key_repeat_rate_hz;
  std::string keyboard_layout{fallback_keyboard_layout};
  bool tap_drag = true;
  bool disable_while_typing = true;
  bool middle_emulation = true;
  bool left_handed = false;
  bool adaptive_acceleration = true;
  bool touchpad_gestures = true;
  std::optional<std::string> compose_key;
  std::vector<std::string> keyboard_layouts{std::string(fallback_keyboard_layout)};
  std::optional<std::string> pen_output;

  // Makes `keyboard_layouts` a list of at most four distinct, non-empty codes
  // that holds `keyboard_layout`. A list that already is one is left exactly
  // as it is, so a caller's reordering survives. Otherwise empty codes and
  // later duplicates go; an empty active layout becomes the first listed code
  // ("us" when none is listed); an active layout missing from the list is put
  // first; the list is cut to four without ever dropping the active layout.
  void normalise_sources();
};

} // namespace settings_store
