/*
 * Tidies the keyboard layouts of an input record by borrowing the settings store's own rules. The
 * record is copied into the store's config type, the store normalises that copy, and only the
 * active layout and the layout list are moved back.
 */
#include "prefs/preference_records.hpp"

#include <settings_store/input_sources.hpp>

namespace settings {

namespace {

constexpr std::string_view flat_acceleration = "flat";

settings_store::RichInputConfig rich_input_config(const InputPrefs& prefs) {
  settings_store::RichInputConfig config;
  config.natural_scroll = prefs.natural_scroll;
  config.touchpad_natural_scroll = prefs.touchpad_natural_scroll;
  config.mouse_natural_scroll = prefs.mouse_natural_scroll;
  config.tap_to_click = prefs.tap_to_click;
  config.pointer_speed = prefs.pointer_speed;
  config.touchpad_pointer_speed = prefs.touchpad_pointer_speed;
  config.mouse_pointer_speed = prefs.mouse_pointer_speed;
  config.key_repeat = prefs.key_repeat;
  config.key_repeat_delay_ms = prefs.key_repeat_delay_ms;
  config.key_repeat_rate_hz = prefs.key_repeat_rate_hz;
  config.keyboard_layout = prefs.keyboard_layout;
  config.tap_drag = prefs.tap_drag;
  config.disable_while_typing = prefs.disable_while_typing;
  config.middle_emulation = prefs.middle_emulation;
  config.left_handed = prefs.left_handed;
  // Any text other than exactly "flat" counts as adaptive, so "adaptive", "Flat" and an empty
  // profile all give true.
  config.adaptive_acceleration = prefs.accel_profile != flat_acceleration;
  config.touchpad_gestures = prefs.touchpad_gestures;
  config.compose_key = prefs.compose_key;
  config.keyboard_layouts = prefs.keyboard_layouts;
  config.pen_output = prefs.pen_output;
  return config;
}

} // namespace

void InputPrefs::normalise_sources() {
  auto config = rich_input_config(*this);
  config.normalise_sources();
  // Copying back just these two keeps the rest exact; accel_profile, for one, could not be rebuilt
  // from the bool it became.
  keyboard_layout = std::move(config.keyboard_layout);
  keyboard_layouts = std::move(config.keyboard_layouts);
}

} // namespace settings
