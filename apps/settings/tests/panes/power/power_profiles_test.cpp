/*
 * Checks how the profile state is put together from two separate reads of the simulated service,
 * the active profile and the list of available ones, when either or both fail or when they
 * disagree. It also checks the mapping between profiles and their labels.
 */
#include "panes/power/power_profiles.hpp"

#include "power_fixture.hpp"

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using os_actions::PowerProfile;
using testing::Json;
using testing::PowerDevice;
using Profiles = std::vector<PowerProfile>;

// With the active read failing, the only listed profile, performance, stands in for it. With both
// failing, the list is empty and balanced is assumed.
TEST(PowerProfileState, FallsBackAndNamesWhatTheServiceCouldNotAnswer) {
  const struct {
    std::string name;
    Json profiles;
    Json faults;
    Profiles want_profiles;
    PowerProfile want_active;
    std::optional<std::string> want_message;
  } cases[] = {
      {"the active read fails",
       {{"active", "balanced"}, {"available", {"performance"}}},
       {{"power.get_power_profile", "E"}},
       {PowerProfile::performance},
       PowerProfile::performance,
       "Power-profile service is unavailable: E."},
      {"both reads fail",
       {{"active", "balanced"}, {"available", {"performance"}}},
       {{"power.get_power_profile", "A"}, {"power.available_power_profiles", "B"}},
       {},
       PowerProfile::balanced,
       "Power-profile service is unavailable: A; capabilities: B."},
      {"an active profile the list lacks is appended",
       {{"active", "balanced"}, {"available", {"power-saver", "performance"}}},
       Json::object(),
       {PowerProfile::power_saver, PowerProfile::performance, PowerProfile::balanced},
       PowerProfile::balanced,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerDevice device;
    device.edit_power([&](Json& power) { power["profiles"] = c.profiles; });
    for (const auto& [operation, text] : c.faults.items()) {
      // The table names faults in full, but fault() adds "power." itself, so the first six
      // characters are cut off here.
      device.fault(operation.substr(std::string_view("power.").size()), text);
    }
    const auto state = read_power_profiles();
    EXPECT_EQ(state.profiles, c.want_profiles);
    EXPECT_EQ(state.active, c.want_active);
    EXPECT_EQ(state.message, c.want_message);
  }
}

TEST(PowerProfileState, LabelsMatchExactly) {
  EXPECT_EQ(power_profile_for_label("Power Saver"), PowerProfile::power_saver);
  // The service's own name for a profile is not accepted as its label, so case matters.
  EXPECT_EQ(power_profile_for_label("balanced"), std::nullopt);
  // A value outside the enumerators still gets a label, "Balanced".
  EXPECT_EQ(power_profile_label(static_cast<PowerProfile>(7)), "Balanced");
}

} // namespace
} // namespace settings::panes
