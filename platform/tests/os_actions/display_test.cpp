/*
 * Checks the display backlight and the light sensor against the simulated device. Brightness is
 * set through the dispatcher as a percentage, stored as a level from 0 to 1, and read back as a
 * float. The other tests cover a scripted failure and documents that lack a usable backlight,
 * sensor or display service.
 */
#include <os_actions/dispatcher.hpp>
#include <os_actions/display.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

namespace {

using sim::Json;

Json displays_section(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["displays"];
}

TEST(DisplayBacklight, TheDispatcherStoresThePercentAsALevel) {
  kavo_test::XdgSandbox sandbox;
  EXPECT_EQ(os_actions::display::get_brightness(), 0.5F);
  EXPECT_TRUE(os_actions::display::has_ambient_light_sensor());
  // Percentages outside 0 to 100 are held to the nearest end: 140 is stored as 1.0 and -3 as 0.0,
  // while 62 becomes 0.62.
  const struct {
    float percent;
    double stored;
  } cases[] = {{62.0F, 0.62}, {140.0F, 1.0}, {-3.0F, 0.0}, {0.0F, 0.0}, {100.0F, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    ASSERT_TRUE(os_actions::real_dispatcher()->set_brightness(c.percent));
    EXPECT_EQ(displays_section(sandbox)["backlight"], c.stored);
    // The level is read as a float, and 0.62 differs between float and double, so the expected
    // value is narrowed first.
    EXPECT_EQ(os_actions::display::get_brightness(), static_cast<float>(c.stored));
  }
}

TEST(DisplayBacklight, AScriptedFailureChangesNothing) {
  kavo_test::XdgSandbox sandbox;
  // Starting from the default document keeps its backlight of 0.5, which must still be there after
  // the refused call.
  auto document = sim::default_document();
  document["faults"]["displays.set_brightness"] = "The backlight is controlled by the firmware";
  kavo_test::write_device(sandbox, document.dump());
  EXPECT_EQ(os_actions::real_dispatcher()->set_brightness(80.0F),
            os_actions::ActionResult(std::unexpected("The backlight is controlled by the firmware")));
  EXPECT_EQ(displays_section(sandbox)["backlight"], 0.5);
}

TEST(DisplayBacklight, ADeviceWithoutBacklightOrSensor) {
  kavo_test::XdgSandbox sandbox;
  // A backlight that is not a number reads as 0.5 and gives no error.
  kavo_test::write_device(sandbox, R"({"displays": {"backlight": "bright"}})");
  EXPECT_EQ(os_actions::display::get_brightness(), 0.5F);
  EXPECT_FALSE(os_actions::display::has_ambient_light_sensor());
  // The unavailable service outranks the sensor written beside it. The sensor query has only a
  // bool to return, so it answers false, while the brightness query gives the reason.
  kavo_test::write_device(sandbox, R"({"displays": {"available": false, "ambient_light_sensor": true}})");
  using Level = std::expected<float, std::string>;
  EXPECT_EQ(os_actions::display::get_brightness(), Level(std::unexpected(sim::unavailable_text("displays"))));
  EXPECT_FALSE(os_actions::display::has_ambient_light_sensor());
}

} // namespace
