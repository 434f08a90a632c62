#pragma once
// The power profiles the pane offers: their labels and what the device's
// profile service reports when the pane opens.

#include <os_actions/power.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// "Power Saver", "Balanced" or "Performance"; Balanced for a value outside
// the three.
std::string_view power_profile_label(os_actions::PowerProfile profile);

// The profile of a label, matched exactly.
std::optional<os_actions::PowerProfile> power_profile_for_label(std::string_view label);

struct PowerProfileState {
  // The offered profiles in the service's order, with an active one the
  // list lacks appended.
  std::vector<os_actions::PowerProfile> profiles;
  os_actions::PowerProfile active = os_actions::PowerProfile::balanced;
  // Why the service could not answer; none when both reads succeeded.
  std::optional<std::string> message;
};

// The active profile falls back to the first offered one, else Balanced.
PowerProfileState read_power_profiles();

} // namespace settings::panes
