// The sound route over the device's "audio" section:
//   {"sound_backend": "sound_theme" | "pipewire" | "unavailable", …}
// A missing or unknown member is the PipeWire route, which every session of
// the device has.

#include <media/notification_sound.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

namespace media::notification_sound {

SoundBackend sound_backend() {
  auto section = sim::device().read("audio", "sound_backend");
  if (!section) {
    return SoundBackend::unavailable;
  }
  const auto name = sim::text_member(*section, "sound_backend");
  if (name == "sound_theme") {
    return SoundBackend::sound_theme;
  }
  if (name == "unavailable") {
    return SoundBackend::unavailable;
  }
  return SoundBackend::pipewire;
}

} // namespace media::notification_sound
