#pragma once
// How the session can play notification sounds.

namespace media::notification_sound {

enum class SoundBackend {
  // The desktop's event-sound library with the session sound theme.
  sound_theme,
  // The PipeWire session route.
  pipewire,
  // Neither is installed.
  unavailable,
};

// What the session offers now; a device that cannot be read offers nothing.
SoundBackend sound_backend();

} // namespace media::notification_sound
