/*
 * Fixed and per-id names under which the pane's controls and its code exchange values in the state
 * document.
 */
#pragma once
// The Sound pane's state keys.

#include <kavo_ui/state_document.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace settings::panes::audio_keys {

// A number from 0 to 1, scaled to percent only when sent: 0.3 goes out as 30.
inline constexpr std::string_view volume = "audio.volume";
inline constexpr std::string_view muted = "audio.muted";
inline constexpr std::string_view balance = "audio.balance";
inline constexpr std::string_view mono = "audio.mono";
inline constexpr std::string_view input_volume = "audio.input_volume";
inline constexpr std::string_view output_device = "audio.output_device";
inline constexpr std::string_view input_device = "audio.input_device";
// Taken as a one-shot flag: each accepted press flips the diagnostics, and hiding them also drops
// a running tone.
inline constexpr std::string_view advanced = "audio.advanced";
inline constexpr std::string_view test_left = "audio.test.left";
inline constexpr std::string_view test_right = "audio.test.right";
// The same flag starts the meter or, if one is running or starting, stops it.
inline constexpr std::string_view mic_test = "audio.mic_test";

// "audio.stream.{id}.sink", ".volume" or ".muted".
inline std::string stream(std::uint32_t id, std::string_view field) {
  // The field comes without its dot: 7 and "muted" give "audio.stream.7.muted".
  return "audio.stream." + std::to_string(id) + "." + std::string(field);
}

// "audio.device.{id}.profile".
inline std::string device_profile(std::uint32_t id) {
  return "audio.device." + std::to_string(id) + ".profile";
}

} // namespace settings::panes::audio_keys

namespace settings::panes {

// The module of the Sound pane's warnings.
inline constexpr std::string_view audio_log_module = "settings::panes::audio";

} // namespace settings::panes
