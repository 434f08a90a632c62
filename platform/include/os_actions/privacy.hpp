#pragma once
// The camera and microphone as the desktop's privacy service sees them: who
// uses them now, their kill switches and the microphone's mute state.

#include <cstdint>
#include <string>
#include <vector>

namespace os_actions::privacy {

enum class PrivacyDevice : std::uint8_t { camera = 0, microphone = 1 };

struct ActiveUse {
  std::string app_id;
  std::string display_name;
  // The process or window the use was seen in.
  std::string detail;
  PrivacyDevice device = PrivacyDevice::camera;
};

enum class MicMute : std::uint8_t { allowed = 0, muted = 1, unavailable = 2 };

// A kill switch: 0 none reported, 1 available, 2 blocked by software,
// 3 blocked by hardware.
using SwitchState = std::uint8_t;

struct PrivacyStatus {
  std::vector<ActiveUse> active_uses;
  bool camera_present = false;
  MicMute mic_mute = MicMute::unavailable;
  SwitchState mic_switch = 0;
  SwitchState camera_switch = 0;
};

// Never fails: what cannot be read is left at its default.
PrivacyStatus get_privacy_status();

} // namespace os_actions::privacy
