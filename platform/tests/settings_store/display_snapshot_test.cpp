/*
 * Checks how the outputs section of the device document becomes a DisplayHardwareSnapshot. Missing
 * members of an output take defaults, but a malformed one, or a missing connector, voids the whole
 * snapshot. An empty list of outputs still counts as a snapshot, which keeps "nothing connected"
 * apart from "nothing known".
 */
#include <settings_store/display_snapshot.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using namespace settings_store::hardware;
using sim::Json;

namespace {

// The sandbox lasts only for this call, so the document must be written and loaded before
// returning. A test that needs the device for longer makes its own sandbox.
std::optional<DisplayHardwareSnapshot> load_from(const Json& document) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, document.dump());
  return DisplayHardwareSnapshot::load();
}

} // namespace

TEST(DisplaySnapshot, ReadsEachOutputsCapabilities) {
  // The two modes are written in different forms on purpose, one as an object with named members
  // and one as an array of three numbers; both must be read.
  auto snapshot =
      load_from({{"displays",
                  {{"outputs",
                    {{{"connector", "DP-2"},
                      {"name", "Monitor"},
                      {"card", "card1"},
                      {"modes", {{{"width", 1920}, {"height", 1080}, {"refresh_mhz", 60000}}, {1920, 1080, 59940}}},
                      {"current_mode", {1920, 1080, 59940}},
                      {"color_profiles",
                       {{{"id", "z.icc"}, {"name", "Zeta"}},
                        {{"id", "a.icc"}, {"name", "Alpha"}},
                        {{"id", "z.icc"}, {"name", "Again"}}}},
                      {"hdr", {{"available", true}, {"detected", true}}},
                      {"vrr", {{"detected", true}, {"detail", "The compositor cannot drive it."}}}},
                     {{"connector", "eDP-1"}, {"built_in", true}}}}}}});
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->outputs.size(), 2U);
  const OutputDescriptor& monitor = snapshot->outputs[0];
  EXPECT_EQ(monitor.connector, "DP-2");
  EXPECT_EQ(monitor.modes, (std::vector<OutputMode>{{1920, 1080, 60000}, {1920, 1080, 59940}}));
  EXPECT_EQ(monitor.current_mode, (OutputMode{1920, 1080, 59940}));
  // The probe's order is kept; a repeated id keeps its first name.
  EXPECT_EQ(monitor.color_profile_ids, (std::vector<std::string>{"z.icc", "a.icc"}));
  // The map is ordered by id, so it cannot tell the order of listing; color_profile_ids carries
  // that. Of the three entries z.icc, a.icc and z.icc, the last adds nothing and its name "Again"
  // is dropped.
  EXPECT_EQ(monitor.color_profiles, (std::map<std::string, std::string>{{"a.icc", "Alpha"}, {"z.icc", "Zeta"}}));
  EXPECT_TRUE(monitor.hdr_available && monitor.hdr_detected);
  // Detected and available are separate: the document gives only "detected" for variable refresh,
  // so available stays false and the detail text explains why.
  EXPECT_FALSE(monitor.vrr_available);
  EXPECT_TRUE(monitor.vrr_detected);
  EXPECT_EQ(monitor.vrr_detail, "The compositor cannot drive it.");
  EXPECT_EQ(monitor.card_qualifier(), "card1");

  // This entry gives just a connector and built_in, so the checks below show the defaults of the
  // other members.
  const OutputDescriptor& panel = snapshot->outputs[1];
  EXPECT_TRUE(panel.built_in);
  EXPECT_EQ(panel.name, "");
  EXPECT_TRUE(panel.modes.empty());
  EXPECT_FALSE(panel.current_mode);
  EXPECT_FALSE(panel.card_qualifier());
  EXPECT_FALSE(panel.hdr_available || panel.vrr_available);
}

TEST(DisplaySnapshot, NoSnapshotWhenTheProbeWroteNoneOrItCannotBeRead) {
  // In each case load gives no value. The unavailable service and the scripted failure carry an
  // outputs list that is valid in itself, so it is the flag or the fault that suppresses the
  // snapshot.
  const std::vector<std::pair<std::string, Json>> cases = {
      {"no outputs member", {{"displays", Json::object()}}},
      {"an unavailable service", {{"displays", {{"available", false}, {"outputs", Json::array()}}}}},
      {"a scripted failure",
       {{"displays", {{"outputs", Json::array()}}}, {"faults", {{"displays.load_snapshot", "probe crashed"}}}}},
      {"an output without a connector", {{"displays", {{"outputs", {{{"name", "Monitor"}}}}}}}},
      {"a malformed mode", {{"displays", {{"outputs", {{{"connector", "DP-1"}, {"modes", {{{"width", 1920}}}}}}}}}}},
      {"a malformed current mode", {{"displays", {{"outputs", {{{"connector", "DP-1"}, {"current_mode", "1080p"}}}}}}}},
  };
  for (const auto& [name, document] : cases) {
    EXPECT_FALSE(load_from(document)) << name;
  }
  // The same outputs as in the scripted failure above, but without the fault.
  auto empty = load_from({{"displays", {{"outputs", Json::array()}}}});
  ASSERT_TRUE(empty) << "a snapshot that found no output is still a snapshot";
  EXPECT_TRUE(empty->outputs.empty());
}

TEST(DisplaySnapshot, TheBuiltInLaptopHasAPanelAndAnExternalMonitor) {
  kavo_test::XdgSandbox sandbox;
  auto snapshot = DisplayHardwareSnapshot::load();
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->outputs.size(), 2U);
  EXPECT_TRUE(snapshot->outputs[0].built_in);
  const OutputDescriptor& external = snapshot->outputs[1];
  EXPECT_FALSE(external.built_in);
  // Modes compare exactly, refresh included, so 60000 and 59940 at 1920 by 1080 are two separate
  // entries and both must be listed.
  auto has = [&](OutputMode mode) { return std::ranges::find(external.modes, mode) != external.modes.end(); };
  EXPECT_TRUE(has({1920, 1080, 60000}));
  EXPECT_TRUE(has({1920, 1080, 59940}));
  EXPECT_FALSE(external.color_profile_ids.empty());
}
