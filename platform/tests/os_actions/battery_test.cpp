#include <os_actions/battery.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using os_actions::battery::ChargeCapability;
using os_actions::battery::ChargeControlMode;
using sim::Json;

namespace {

struct Case {
  std::string name;
  Json document;
  std::expected<ChargeCapability, std::string> want;
};

} // namespace

TEST(ChargeCapability, ReadsTheHardwareControlOrSaysWhyThereIsNone) {
  const Json control = {{"mode", "conservation"}, {"allowed", {60, 100}}, {"current", 60}};
  const std::vector<Case> cases = {
      {"a conservation mode",
       {{"power", {{"battery", {{"present", true}, {"charge_control", control}}}}}},
       ChargeCapability{{60, 100}, 60, false, ChargeControlMode::conservation}},
      {"members left out take their defaults",
       {{"power", {{"battery", {{"charge_control", {{"allowed", {80, 100}}}}}}}}},
       ChargeCapability{{80, 100}, 100, false, ChargeControlMode::stop_threshold}},
      {"a battery without the control",
       {{"power", {{"battery", {{"present", true}}}}}},
       std::unexpected("the battery has no charge-cap control")},
      {"no battery present",
       {{"power", {{"battery", {{"present", false}, {"charge_control", control}}}}}},
       std::unexpected("the battery has no charge-cap control")},
      {"a device on mains power",
       {{"power", Json::object()}},
       std::unexpected("the battery has no charge-cap control")},
      {"a percentage out of range",
       {{"power", {{"battery", {{"charge_control", {{"allowed", {80, 180}}}}}}}}},
       std::unexpected("the power service's charge control is malformed")},
      {"an unknown mode",
       {{"power", {{"battery", {{"charge_control", {{"mode", "eco"}, {"allowed", {80}}}}}}}}},
       std::unexpected("the power service's charge control is malformed")},
      {"a scripted failure",
       {{"power", {{"battery", {{"charge_control", control}}}}},
        {"faults", {{"power.charge_capability", "Permission denied"}}}},
       std::unexpected("Permission denied")},
      {"an unavailable service",
       {{"power", {{"available", false}}}},
       std::unexpected("the power service is not available")},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    EXPECT_EQ(os_actions::battery::charge_capability(), c.want) << c.name;
  }
}

TEST(ChargeCapability, TheBuiltInLaptopHasAStopThreshold) {
  kavo_test::XdgSandbox sandbox;
  auto capability = os_actions::battery::charge_capability();
  ASSERT_TRUE(capability) << capability.error();
  EXPECT_EQ(capability->mode, ChargeControlMode::stop_threshold);
  EXPECT_FALSE(capability->allowed.empty());
  EXPECT_NE(std::ranges::find(capability->allowed, capability->current), capability->allowed.end());
}
