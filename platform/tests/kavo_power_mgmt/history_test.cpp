/*
 * Loads battery history from a simulated device, first from the built-in document and then from
 * scripted ones, and checks its span, its order and the error it gives for malformed or failing
 * input.
 */
#include <kavo_power_mgmt/history.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using kavo_power_mgmt::history::BatterySample;
using kavo_power_mgmt::history::load_battery_history;
using sim::Json;

TEST(BatteryHistory, TheBuiltInLaptopKeepsAWeekOfSamples) {
  kavo_test::XdgSandbox sandbox;
  auto samples = load_battery_history();
  ASSERT_TRUE(samples) << samples.error();
  ASSERT_GE(samples->size(), 2u);
  // Seven samples a day apart span only six days, 6 * 86400 = 518400 seconds, so that is the lower
  // bound.
  EXPECT_GE(samples->back().time - samples->front().time, 6 * 86400);
}

TEST(BatteryHistory, SamplesComeOldestFirstAndABrokenHistorySaysSo) {
  const struct {
    std::string name;
    Json document;
    std::expected<std::vector<BatterySample>, std::string> want;
  } cases[] = {
      {"no history", {{"power", Json::object()}}, std::vector<BatterySample>{}},
      {"out of order",
       {{"power", {{"history", {{{"time", 20}, {"percent", 50}}, {{"time", 10}, {"percent", 80}}}}}}},
       std::vector<BatterySample>{{10, 80}, {20, 50}}},
      {"a percentage past full",
       {{"power", {{"history", {{{"time", 10}, {"percent", 150}}}}}}},
       std::unexpected("the power service's charge history is malformed")},
      {"a scripted failure",
       {{"power", Json::object()}, {"faults", {{"power.load_battery_history", "E"}}}},
       std::unexpected("E")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    // Both sides are std::expected, so one comparison covers the samples of a success and the text
    // of an error.
    EXPECT_EQ(load_battery_history(), c.want);
  }
}
