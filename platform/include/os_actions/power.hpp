#pragma once
// The power-profile service of the device: which profile is active and which
// ones the device offers. Every call may fail with the service's error text.

#include <expected>
#include <string>
#include <vector>

namespace os_actions {

enum class PowerProfile { power_saver, balanced, performance };

} // namespace os_actions

namespace os_actions::power {

// The profile in force.
std::expected<PowerProfile, std::string> get_power_profile();

// The profiles the device offers, in the service's order.
std::expected<std::vector<PowerProfile>, std::string> available_power_profiles();

// Makes `profile` the active one; the service refuses a profile it does not offer.
std::expected<void, std::string> set_power_profile(PowerProfile profile);

} // namespace os_actions::power
