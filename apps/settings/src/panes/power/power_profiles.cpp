/*
 * Translates between profiles and their labels and gathers what the profile service reports. Both
 * directions rely on the label table being in the order of the enum's values, so the position of a
 * label is the profile's number.
 */
#include "panes/power/power_profiles.hpp"

#include "model/power/power_choices.hpp"

#include <algorithm>

namespace settings::panes {

std::string_view power_profile_label(os_actions::PowerProfile profile) {
  const auto index = static_cast<std::size_t>(profile);
  return index < power_profile_labels.size() ? power_profile_labels[index] : power_profile_labels[1];
}

std::optional<os_actions::PowerProfile> power_profile_for_label(std::string_view label) {
  auto found = std::ranges::find(power_profile_labels, label);
  if (found == power_profile_labels.end()) {
    return std::nullopt;
  }
  return static_cast<os_actions::PowerProfile>(found - power_profile_labels.begin());
}

PowerProfileState read_power_profiles() {
  auto active = os_actions::power::get_power_profile();
  auto available = os_actions::power::available_power_profiles();
  PowerProfileState state;
  if (available) {
    state.profiles = *available;
  }
  if (active) {
    state.active = *active;
    // Without this, apply_profile would later refuse a return to the profile the device started
    // with.
    if (std::ranges::find(state.profiles, *active) == state.profiles.end()) {
      state.profiles.push_back(*active);
    }
  } else if (!state.profiles.empty()) {
    state.active = state.profiles.front();
  }
  // The two reads fail independently and both reasons are kept: errors "a" and "b" end as
  // "Power-profile service is unavailable: a; capabilities: b."
  std::vector<std::string> failures;
  if (!active) {
    failures.push_back(active.error());
  }
  if (!available) {
    failures.push_back("capabilities: " + available.error());
  }
  if (!failures.empty()) {
    std::string joined;
    for (const auto& failure : failures) {
      joined += (joined.empty() ? "" : "; ") + failure;
    }
    state.message = "Power-profile service is unavailable: " + joined + ".";
  }
  return state;
}

} // namespace settings::panes
