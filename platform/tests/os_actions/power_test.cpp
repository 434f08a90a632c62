/*
 * Tests reading and setting the power profile on a simulated device whose JSON document lives in a
 * sandbox. Reads go straight to the power functions and sets go through the dispatcher; both work
 * on the same stored document, so a set is confirmed by parsing the file and by asking again.
 * Refused and faulted sets must leave the active profile as it was.
 */
#include <os_actions/dispatcher.hpp>
#include <os_actions/power.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using os_actions::PowerProfile;
using sim::Json;

namespace {

using Profiles = std::vector<PowerProfile>;

// Faults default to an empty object, so a case that passes only profiles has no scripted failure.
Json profiles_device(const Json& profiles, const Json& faults = Json::object()) {
  return {{"power", {{"profiles", profiles}}}, {"faults", faults}};
}

Json stored_profiles(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["power"]["profiles"];
}

} // namespace

TEST(PowerProfiles, TheBuiltInLaptopOffersAllThreeWithBalancedActive) {
  kavo_test::XdgSandbox sandbox;
  EXPECT_EQ(os_actions::power::get_power_profile(), PowerProfile::balanced);
  EXPECT_EQ(os_actions::power::available_power_profiles(),
            (Profiles{PowerProfile::power_saver, PowerProfile::balanced, PowerProfile::performance}));
}

TEST(PowerProfiles, ReadsFailWithTheServiceText) {
  struct Case {
    std::string name;
    Json document;
    std::string active_error;
    std::string available_error;
  };
  // A valid section, so in the fault case nothing but the scripted texts can make the reads fail.
  const Json saver_only = {{"active", "power-saver"}, {"available", {"power-saver"}}};
  // The two reads have separate error columns because faults are set per call; the other cases
  // fail both alike. In the last one, available is a flag of the power section itself, not the
  // list inside profiles.
  const std::vector<Case> cases = {
      {"no profile service",
       {{"power", Json::object()}},
       "no power-profile service is running",
       "no power-profile service is running"},
      {"scripted faults",
       profiles_device(saver_only,
                       {{"power.get_power_profile", "daemon gone"}, {"power.available_power_profiles", "no bus"}}),
       "daemon gone",
       "no bus"},
      {"an unknown profile name",
       profiles_device({{"active", "turbo"}, {"available", {"balanced", "turbo"}}}),
       "the power service's profiles are malformed",
       "the power service's profiles are malformed"},
      {"an unavailable service",
       {{"power", {{"available", false}}}},
       "the power service is not available",
       "the power service is not available"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    auto active = os_actions::power::get_power_profile();
    auto available = os_actions::power::available_power_profiles();
    // Asserted before the texts are compared, as error() may be called only on a result that
    // failed.
    ASSERT_FALSE(active) << c.name;
    ASSERT_FALSE(available) << c.name;
    EXPECT_EQ(active.error(), c.active_error) << c.name;
    EXPECT_EQ(available.error(), c.available_error) << c.name;
  }
}

TEST(PowerProfiles, TheDispatcherSetsAnOfferedProfileOnly) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          profiles_device({{"active", "balanced"}, {"available", {"power-saver", "balanced"}}}).dump());
  const os_actions::RealDispatcher dispatcher;
  ASSERT_TRUE(dispatcher.set_power_profile(PowerProfile::power_saver));
  EXPECT_EQ(stored_profiles(sandbox)["active"], "power-saver");
  EXPECT_EQ(os_actions::power::get_power_profile(), PowerProfile::power_saver);

  // Performance is not among the two offered profiles. The active one is still power-saver from
  // the step before, so a wrong write would show.
  EXPECT_EQ(dispatcher.set_power_profile(PowerProfile::performance),
            os_actions::ActionResult(std::unexpected("the power-profile service does not offer performance")));
  EXPECT_EQ(stored_profiles(sandbox)["active"], "power-saver");
}

TEST(PowerProfiles, AFaultedSetChangesNothing) {
  kavo_test::XdgSandbox sandbox;
  // Power-saver is offered here, so the refusal comes from the fault alone.
  kavo_test::write_device(sandbox,
                          profiles_device({{"active", "balanced"}, {"available", {"power-saver", "balanced"}}},
                                          {{"power.set_power_profile", "Permission denied"}})
                              .dump());
  EXPECT_EQ(os_actions::RealDispatcher().set_power_profile(PowerProfile::power_saver),
            os_actions::ActionResult(std::unexpected("Permission denied")));
  EXPECT_EQ(stored_profiles(sandbox)["active"], "balanced");
}
