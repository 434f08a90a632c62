#pragma once

#include <cstdint>
#include <string>

namespace settings {

// What a workspace grant gives an application, with its byte.
enum class GrantCategory : std::uint8_t {
  files = 0,
  camera = 1,
  microphone = 2,
  screen_sharing = 3,
  remote_control = 4,
  network = 5,
};

// One grant as the Device Privacy & Security page lists it.
struct GrantRow {
  std::string description;    // "Capture video", a host, or a path with its access
  std::string category_label; // "Files", "Camera", "Microphone", "Screen sharing", "Remote control", "Network"
  std::string expiry_label;   // "Always", "Temporary", "Until log out", "Once"
  GrantCategory category = GrantCategory::files;

  bool operator==(const GrantRow&) const = default;
};

} // namespace settings
