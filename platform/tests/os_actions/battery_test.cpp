/*
 * Checks what the battery calls make of the power section of a simulated device: the charge cap,
 * the battery facts, the list of power devices and the setting of a new cap. Most tests walk a
 * table, writing one document per row into a fresh sandbox and comparing the whole result, value
 * or error, in one step. Tests that write no document run against the built-in laptop. Setting a
 * cap is followed by a fresh read, so the answer and the stored state are checked against each
 * other.
 */
#include <os_actions/battery.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using os_actions::battery::ChargeCapability;
using os_actions::battery::ChargeControlMode;
using sim::Json;

namespace {

// g++ 12 has no std::expected::transform.
template <class T, class F>
auto mapped(const std::expected<T, std::string>& value, F f) -> std::expected<decltype(f(*value)), std::string> {
  // An error passes through unchanged and f is not called, so f may use the value without checking
  // for one.
  if (!value) {
    return std::unexpected(value.error());
  }
  return f(*value);
}

// The expected result holds either the capability or the error text, so one equality covers both
// kinds of row.
struct Case {
  std::string name;
  Json document;
  std::expected<ChargeCapability, std::string> want;
};

} // namespace

TEST(ChargeCapability, ReadsTheHardwareControlOrSaysWhyThereIsNone) {
  const Json control = {{"mode", "conservation"}, {"allowed", {60, 100}}, {"current", 60}};
  // A missing present member counts as a present battery, a missing current cap reads as 100 and a
  // missing mode as a stop threshold. A battery marked absent hides its control even when one is
  // written. One bad percentage, such as 180 beside 80, makes the whole control malformed; it is
  // not dropped from the list.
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
  // No document was written, so the call answers for the built-in device.
  auto capability = os_actions::battery::charge_capability();
  ASSERT_TRUE(capability) << capability.error();
  EXPECT_EQ(capability->mode, ChargeControlMode::stop_threshold);
  EXPECT_FALSE(capability->allowed.empty());
  // The cap in force has to be one of the offered ones, or a list of choices could not show the
  // current one.
  EXPECT_NE(std::ranges::find(capability->allowed, capability->current), capability->allowed.end());
}

TEST(BatteryFacts, TheBuiltInLaptopHasOneBatteryWithItsHealth) {
  kavo_test::XdgSandbox sandbox;
  auto battery = os_actions::battery::BatteryInfo::from_system();
  EXPECT_TRUE(battery.present);
  EXPECT_EQ(battery.percent, 78u);
  EXPECT_EQ(battery.cycles, 212u);
  EXPECT_EQ(battery.summary(), "Discharging");
  // The health figure is optional and is dereferenced on the next line, so the test has to stop
  // here when it is missing.
  ASSERT_TRUE(battery.health_percent());
  EXPECT_NE(battery.health_explanation().find(std::to_string(*battery.health_percent()) + "%"), std::string::npos);
  // This changes the local copy only. The summary adds the limit to its text once one is
  // confirmed, which is why the same battery now reads differently.
  battery.confirmed_limit = 80;
  EXPECT_EQ(battery.summary(), "Discharging · charging stops at 80%");
  auto devices = os_actions::battery::power_devices();
  ASSERT_TRUE(devices) << devices.error();
  EXPECT_EQ(devices->size(), 1u);
}

// The two calls report trouble differently: from_system() has no error to return and answers with
// a battery that is not present, while power_devices() passes the reason on. The unreadable row
// scripts a fault for each, so its battery is missing despite the stored 50 percent, and its list
// fails with F. An unknown kind fails the whole list instead of skipping the device.
TEST(BatteryFacts, AMissingOrUnreadableBatteryIsNotPresentAndBrokenDeviceListsSayWhy) {
  const struct {
    std::string name;
    Json power;
    Json faults;
    bool present;
    std::expected<std::size_t, std::string> devices;
  } cases[] = {
      {"mains power", Json::object(), Json::object(), false, 0u},
      {"a battery marked absent", {{"battery", {{"present", false}, {"percent", 50}}}}, Json::object(), false, 0u},
      {"an unreadable service",
       {{"battery", {{"percent", 50}}}},
       {{"power.battery_info", "E"}, {"power.power_devices", "F"}},
       false,
       std::unexpected("F")},
      {"a UPS beside the battery",
       {{"battery", {{"percent", 50}}},
        {"devices",
         {{{"name", "BAT0"}, {"percent", 50}, {"status", "Charging"}},
          {{"name", "ups"}, {"kind", "ups"}, {"percent", 100}, {"status", "Online"}}}}},
       Json::object(),
       true,
       2u},
      {"a device with an unknown kind",
       {{"devices", {{{"name", "x"}, {"kind", "flywheel"}, {"percent", 5}}}}},
       Json::object(),
       false,
       std::unexpected("the power service's device list is malformed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, Json{{"power", c.power}, {"faults", c.faults}}.dump());
    EXPECT_EQ(os_actions::battery::BatteryInfo::from_system().present, c.present);
    auto devices = os_actions::battery::power_devices();
    // Only the length is compared, so the list is reduced to its size while an error stays as it
    // was.
    EXPECT_EQ(mapped(devices, [](const auto& list) { return list.size(); }), c.devices);
  }
}

TEST(ChargeLimit, TheHardwareTakesAnOfferedCapAndAnswersWhatItConfirmed) {
  // The confirms member maps a requested cap to the one the hardware reports back: asking for 80
  // is accepted but answered with 60. The other caps have no entry and are confirmed as asked.
  const Json control = {{"allowed", {60, 80, 100}}, {"current", 100}, {"confirms", {{"80", 60}}}};
  const Json device = {{"power", {{"battery", {{"charge_control", control}}}}}};
  const struct {
    std::string name;
    std::uint32_t percent;
    Json faults;
    std::expected<std::uint32_t, std::string> current;
  } cases[] = {
      {"an offered cap", 60, Json::object(), 60u},
      {"a cap the hardware rounds", 80, Json::object(), 60u},
      {"a cap not offered", 70, Json::object(), std::unexpected("the hardware does not accept a 70% charge cap")},
      {"a scripted failure", 60, {{"power.set_charge_limit_checked", "E"}}, std::unexpected("E")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    auto document = device;
    document["faults"] = c.faults;
    kavo_test::write_device(sandbox, document.dump());
    auto set = os_actions::battery::set_charge_limit_checked(c.percent);
    EXPECT_EQ(mapped(set, [](const ChargeCapability& cap) { return cap.current; }), c.current);
    auto stored = os_actions::battery::charge_capability();
    ASSERT_TRUE(stored);
    // A later read must agree with the confirmed cap, not the requested one: after asking for 80
    // the stored value is 60. When the call fails, as for 70, the starting value of 100 must still
    // be there.
    EXPECT_EQ(stored->current, c.current.value_or(100));
  }
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, Json{{"power", Json::object()}}.dump());
  // A device without a charge control refuses the cap with the library's own text constant, so the
  // wording is kept in one place.
  EXPECT_EQ(os_actions::battery::set_charge_limit_checked(80),
            std::unexpected(std::string(os_actions::battery::no_charge_control_text)));
}
