#pragma once
// The output volume and mute of the default audio output device.

#include <expected>
#include <string>

namespace os_actions::audio {

struct VolumeState {
  // 0 to 1.
  float volume = 0.0F;
  bool muted = false;
};

// The default output's volume and mute; an error when the sound server
// cannot be asked or has no default output.
std::expected<VolumeState, std::string> get_volume_state();

// Sets the default output's volume to `percent` (0 to 100; clamped).
std::expected<void, std::string> set_volume(float percent);

std::expected<void, std::string> set_mute(bool muted);

} // namespace os_actions::audio
