// The Displays pane in the window: the section's published actions carried
// out through the root's start entry point, as an agent's request travels,
// and the page as a person sees it.

#include "display_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_nodes/displays_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace settings::panes {
namespace {

using kavo_ui::testing::Driver;
using testing::DisplayDevice;
using testing::Json;

// Drives the Displays section in a full settings window and compares three things after each
// action: the outcome text the action ends with, what the simulated device then holds, and what
// the page shows. A test edits the device first, then calls open and settle, since the pane's
// probe reads the device and the page is complete once it has reported. The actions share one
// device and one ticket counter, so what an earlier request in a test wrote is still there for the
// next.
class DisplayRoad : public kavo_test::SectionWindow {
protected:
  void open() {
    open_window();
    app().select_section(SettingsSection::displays);
    driver->run_frame();
  }

  std::vector<std::string> texts() { return kavo_test::page_texts(driver->root(), kavo_test::without_buttons); }

  // Lets frames run until the probe has reported and the page shows it;
  // between them it waits for the probe's wake.
  void settle() {
    // A pane that is not in the tree yet counts as not ready. ASSERT_TRUE returns from settle
    // alone, so after a timeout the calling test still goes on, with an unsettled page.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
      const auto* pane = find_pane();
      return pane != nullptr && !pane->probing();
    }));
    driver->run_frame();
  }

  const DisplayPane* find_pane() { return kavo_test::find_widget<DisplayPane>(driver->root()); }

  // Invokes the Displays action as the agent road does and reports its end;
  // the brightness worker answers on its own thread.
  std::string invoke(std::string_view action, const Json& args) {
    // The counter goes up before use, so the first request carries ticket 1 and no two requests of
    // a test share one.
    return kavo_test::run_published_action(
        *driver, displays_section(), action, args, ++tickets, kavo_test::worker_patience);
  }

  // Runs a frame first, so that the value read includes the last action's answer. A missing slider
  // gives -1, outside the 0 to 1 range, and so fails the comparison instead of dereferencing null.
  double slider() {
    driver->run_frame();
    const auto* control = kavo_test::find_control<kavo_ui::Slider>(driver->root(), "display.brightness");
    return control ? control->value() : -1.0;
  }

  DisplayDevice device;
  std::uint64_t tickets = 0;
};

TEST_F(DisplayRoad, BrightnessThroughItsPublishedAction) {
  open();
  settle();
  EXPECT_EQ(invoke("brightness", Json{{"value", 0.62}}), "succeeded: Brightness set to 62%.");
  EXPECT_EQ(device.displays()["backlight"], 0.62);
  EXPECT_NEAR(slider(), 0.62, 1e-6);
  // Asking for the level already set succeeds with the same text; it is not an error.
  EXPECT_EQ(invoke("brightness", Json{{"value", 0.62}}), "succeeded: Brightness set to 62%.");
  EXPECT_EQ(invoke("night_light", Json{{"value", true}}), "succeeded: Night Light turned on.");

  device.fault("set_brightness", "The backlight is controlled by the firmware");
  // Captured from here on, so the single warning counted below belongs to the failing request.
  logging::Capture events;
  EXPECT_EQ(invoke("brightness", Json{{"value", 0.3}}),
            "failed: Brightness could not be changed: The backlight is controlled by the firmware");
  auto warnings = events.with_message("display worker dispatch failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("op"), "set_brightness");
  EXPECT_EQ(*warnings[0].field("requested"), "0.3");
  // The refused 0.3 must not stay on the slider: it shows 0.62, the last level that was set.
  EXPECT_NEAR(slider(), 0.62, 1e-6);

  // An argument out of range ends as "rejected", which tells it apart from a valid request that
  // the device failed.
  EXPECT_EQ(invoke("brightness", Json{{"value", 1.7}}), "rejected: display brightness must be between 0 and 1");
}

TEST_F(DisplayRoad, PreferencesThroughTheirPublishedActions) {
  device.edit_displays([](Json& d) { d["ambient_light_sensor"] = false; });
  open();
  settle();
  EXPECT_EQ(invoke("auto_brightness", Json{{"value", true}}),
            "failed: Automatic brightness is unavailable because this device has no ambient-light sensor.");
  // Must stay ahead of the next requests: they store preferences, and the point here is that the
  // refused one created no settings file.
  EXPECT_FALSE(std::filesystem::exists(device.settings_file()));
  EXPECT_EQ(invoke("night_light", Json{{"value", true}}), "succeeded: Night Light turned on.");
  EXPECT_EQ(invoke("night_light_temperature", Json{{"choice", "Very warm · 2800 K"}}),
            "succeeded: Night Light warmth set to Very warm · 2800 K.");
  EXPECT_EQ(invoke("scale", Json{{"choice", "125%"}}), "succeeded: Display scale set to 125%.");
  const auto stored = device.display_prefs();
  EXPECT_EQ(stored["night_light"], true);
  // Choices are stored as numbers, not as their labels: "Very warm · 2800 K" becomes 2800, and
  // "125%" below becomes 1.25.
  EXPECT_EQ(stored["night_light_temperature"], 2800);
  EXPECT_EQ(stored["scale"], 1.25);
  EXPECT_EQ(stored["auto_brightness"], false);
  const auto* night_light = kavo_test::find_control<kavo_ui::Toggle>(driver->root(), "display.night_light");
  ASSERT_NE(night_light, nullptr);
  EXPECT_TRUE(night_light->is_on());
}

TEST_F(DisplayRoad, ThePageListsTheOutputsAndTheBrightnessControls) {
  const struct {
    std::string name;
    std::function<void(Json&)> device;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"the default device",
       [](Json&) {},
       {"Displays",
        "Built-in display",
        "Active · primary",
        "DELL U2723QE",
        "Active",
        "Connect a second display to extend or mirror your screen.",
        "Brightness",
        "Automatic brightness",
        "Night light",
        "Night light warmth"},
       {"No ambient-light sensor detected", "No displays detected on this device."}},
      {"no outputs and no sensor",
       [](Json& d) {
         // Removes the key itself instead of leaving an empty list, so the pane also has to cope
         // with a device that has no outputs entry.
         d.erase("outputs");
         d["ambient_light_sensor"] = false;
       },
       {"Displays", "No displays detected on this device.", "Brightness", "No ambient-light sensor detected"},
       {"Built-in display"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The device is shared by the passes and edits add up; the first case changes nothing, so the
    // second still starts from the default device.
    device.edit_displays(c.device);
    open();
    settle();
    const auto shown = texts();
    for (const auto& text : c.shown) {
      // Compares whole texts, so "Active · primary" does not stand in for the second display's
      // plain "Active".
      EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
    }
    for (const auto& text : c.absent) {
      EXPECT_EQ(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
    }
    // The case is picked by its name; a renamed case would skip the order checks without failing.
    if (c.name == "the default device") {
      auto first = std::find(shown.begin(), shown.end(), "Built-in display");
      ASSERT_NE(first, shown.end());
      EXPECT_EQ(*(first + 1), "Active · primary");
      EXPECT_LT(first, std::find(shown.begin(), shown.end(), "DELL U2723QE"));
      if (const char* shot = std::getenv("KAVO_DISPLAYS_PAGE_PNG")) {
        ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
      }
    }
  }
}

} // namespace
} // namespace settings::panes
