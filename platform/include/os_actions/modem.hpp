#pragma once
// The SIM cards of the device's modems.

#include <secrets/secret_text.hpp>

#include <expected>
#include <string>
#include <string_view>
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

// Unlocks the SIM with its PIN; a wrong PIN fails with the modem's text.
std::expected<void, std::string> unlock_mobile_sim_on(std::string_view identifier, const secrets::SecretText& pin);

} // namespace os_actions::modem
