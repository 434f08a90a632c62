/*
 * Checks that the notification sound backend is chosen from the simulated device's audio section.
 * Each row writes its own document into a fresh sandbox and then asks sound_backend(), so no row
 * sees another's state. A scripted fault or an unavailable audio service turns into the
 * unavailable backend, since the call has no error to return.
 */
#include <media/notification_sound.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <vector>

using media::notification_sound::sound_backend;
using media::notification_sound::SoundBackend;
using sim::Json;

TEST(NotificationSound, FollowsTheDevice) {
  struct Case {
    const char* name;
    Json document;
    SoundBackend backend;
  };
  // With no member set the answer is pipewire. The scripted failure row stores sound_theme and
  // still expects unavailable, so the fault outranks the stored choice.
  const std::vector<Case> cases = {
      {"no member", Json{{"audio", Json::object()}}, SoundBackend::pipewire},
      {"the sound theme", Json{{"audio", {{"sound_backend", "sound_theme"}}}}, SoundBackend::sound_theme},
      {"the PipeWire route", Json{{"audio", {{"sound_backend", "pipewire"}}}}, SoundBackend::pipewire},
      {"neither", Json{{"audio", {{"sound_backend", "unavailable"}}}}, SoundBackend::unavailable},
      {"a scripted failure",
       Json{{"audio", {{"sound_backend", "sound_theme"}}}, {"faults", {{"audio.sound_backend", "no session bus"}}}},
       SoundBackend::unavailable},
      {"the service marked unavailable", Json{{"audio", {{"available", false}}}}, SoundBackend::unavailable},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    EXPECT_EQ(sound_backend(), c.backend) << c.name;
  }
}
