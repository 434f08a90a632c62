#pragma once
// The SIM cards of the device's modems.

#include <expected>
#include <string>
#include <vector>

namespace os_actions::modem {

struct MobileSim {
  // Passed to the unlock call.
  std::string identifier;
  // Shown to the person.
  std::string label;

  friend bool operator==(const MobileSim&, const MobileSim&) = default;
};

std::expected<std::vector<MobileSim>, std::string> list_mobile_sims();

} // namespace os_actions::modem
