#pragma once
// One certified device of the active identity, as the device list shows it.

#include <array>
#include <cstdint>
#include <string>

namespace settings {

struct FleetDevice {
  std::string label;
  // The first six bytes of the device key in upper-case hex pairs.
  std::string fingerprint;
  std::array<std::uint8_t, 32> device_public_key{};
  bool this_device = false;
  bool revoked = false;
  bool can_act_as_host = false;
};

} // namespace settings
