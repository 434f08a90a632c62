// The Displays pane driven through the application core's cells: its
// construction from the device, the refresh of its controls, the brightness
// worker, the preferences and the gate.

#include "display_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/display/display_keys.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_test/widget_tree.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace settings::panes {
namespace {

using namespace display_operation;
using testing::AttachedPane;
using testing::DisplayDevice;
using testing::Json;

// Every output built here has one mode, and current_mode repeats it, so the outputs of a test
// differ only in connector, name and whether they are built in.
Json output(std::string connector, std::string name, bool built_in) {
  return Json{{"connector", connector},
              {"name", name},
              {"built_in", built_in},
              {"modes", Json::array({{1920, 1080, 60000}})},
              {"current_mode", {1920, 1080, 60000}}};
}

// The displays the page lists, each as "title = status", in order.
std::vector<std::string> listed_outputs(const DisplayPane& pane) {
  // Buttons are left out of the texts so that each display contributes exactly two, its title and
  // its status. The pairing below depends on that.
  const auto texts = kavo_test::page_texts(*pane.fresh_page(), kavo_test::without_buttons);
  std::vector<std::string> rows;
  // The rows start after the "Displays" heading. A page without the heading gives an empty list,
  // just as a page without displays does.
  auto it = std::find(texts.begin(), texts.end(), "Displays");
  if (it == texts.end()) {
    return rows;
  }
  // The walk takes two texts at a time and ends at the hint or the empty notice that follows the
  // rows. The std::next check makes sure a title has a status after it before both are read, and
  // it also keeps the step of two from passing the end. For example, "Acer" and "Active" become
  // "Acer = Active".
  for (++it; it != texts.end() && std::next(it) != texts.end() && !it->starts_with("Connect a second display") &&
             !it->starts_with("No displays");
       it += 2) {
    rows.push_back(*it + " = " + *std::next(it));
  }
  return rows;
}

// Three outputs in an order the list does not keep; only DP-2 is configured.
void three_outputs(DisplayDevice& device) {
  // The built-in panel comes last and two outputs have no name, so both the sorting and the
  // fallback titles are exercised. The configuration covers DP-2 alone, which leaves the first
  // sync to fill in eDP-1 and HDMI-A-1.
  device.edit_displays([](Json& d) {
    d["outputs"] =
        Json::array({output("HDMI-A-1", "", false), output("DP-2", "Acer", false), output("eDP-1", "", true)});
    d["config"] = Json{{"DP-2", {{"enabled", true}, {"primary", false}, {"mirror", "eDP-1"}, {"x", 0}, {"y", 0}}}};
  });
}

TEST(DisplayPane, TheFirstSyncWritesEveryControlAndCompletesTheConfiguration) {
  DisplayDevice device;
  three_outputs(device);
  AttachedPane attached;
  attached.sync();
  // The built-in output moves to the front. An empty name is replaced by "Built-in display" for
  // the panel and by the connector for HDMI-A-1, while DP-2 keeps its own name, Acer.
  EXPECT_EQ(listed_outputs(attached.pane),
            (std::vector<std::string>{"Built-in display = Active · primary", "Acer = Active", "HDMI-A-1 = Active"}));
  // No configured output is primary, so the built-in one takes that role. DP-2 keeps its stored
  // mirror, which is held as the connector eDP-1 but shown under that display's title.
  const struct {
    std::string connector;
    std::string mirror;
    bool primary;
  } expected[] = {
      {"eDP-1", "Extend workspace", true},
      {"DP-2", "Mirror Built-in display", false},
      {"HDMI-A-1", "Extend workspace", false},
  };
  for (const auto& want : expected) {
    SCOPED_TRACE(want.connector);
    // DP-2 has a stored position of 0, 0 and still reads "Automatic", the same as the two outputs
    // that had no position at all.
    EXPECT_EQ(attached.text(display_output_key(want.connector, "position")), "Automatic");
    EXPECT_EQ(attached.text(display_output_key(want.connector, "mirror")), want.mirror);
    EXPECT_EQ(attached.flag(display_output_key(want.connector, "primary")), want.primary);
    EXPECT_EQ(attached.flag(display_output_key(want.connector, "enabled")), true);
    EXPECT_EQ(attached.text(display_output_key(want.connector, "scale")), "100%");
    EXPECT_EQ(attached.text(display_output_key(want.connector, "transform")), "Landscape");
    EXPECT_EQ(attached.text(display_output_key(want.connector, "color_profile")), "System default");
  }
  EXPECT_EQ(attached.text("display.night_light_temperature"), "Warm · 3700 K");
  EXPECT_EQ(attached.text("display.scale"), "100%");
  // Filling in the missing configuration must not by itself leave the apply control raised.
  EXPECT_EQ(attached.flag("display.apply"), false);
}

// Each case gets a new device whose backlight stands at 0.5. The probe is settled before the
// request, so the page already knows that level when the worker is asked for a new one.
TEST(DisplayPane, ABrightnessRequestGoesThroughTheWorker) {
  const struct {
    std::string name;
    double value;
    std::optional<std::string> fault;
    OperationStatus::Tag tag;
    std::string message;
    // The level the device must hold at the end. A request for 1.4 is limited to 1.0 before it is
    // sent. One for 0.5004 differs from 0.5 by only 0.0004, so the device stays at exactly 0.5 and
    // the request still succeeds.
    double backlight;
    // The slider value before the comparison caps it at 1.0: the case with 1.4 therefore expects
    // min(1.4, 1.0) = 1.0.
    double slider;
  } cases[] = {
      {"a new level is set", 0.62, std::nullopt, OperationStatus::Tag::succeeded, "Brightness set to 62%.", 0.62, 0.62},
      {"a level past the end is sent as 100 percent",
       1.4,
       std::nullopt,
       OperationStatus::Tag::succeeded,
       "Brightness set to 100%.",
       1.0,
       1.4},
      {"a failing backlight puts the slider back",
       0.62,
       "The backlight is controlled by the firmware",
       OperationStatus::Tag::failed,
       "Brightness could not be changed: The backlight is controlled by the firmware",
       0.5,
       0.5},
      {"a change below the threshold is already there",
       0.5004,
       std::nullopt,
       OperationStatus::Tag::succeeded,
       "Brightness set to 50%.",
       0.5,
       0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayDevice device;
    if (c.fault) {
      device.fault("set_brightness", *c.fault);
    }
    // The capture is set up before the pane is attached, so it is in place for whatever the pane
    // and its worker log.
    logging::Capture events;
    AttachedPane attached;
    attached.settle_probe();
    attached.request(SetBrightness{c.value});
    attached.settle();
    ASSERT_FALSE(attached.running());
    const auto status = attached.status.snapshot();
    EXPECT_EQ(status.tag(), c.tag);
    EXPECT_EQ(*status.message(), c.message);
    EXPECT_EQ(device.displays()["backlight"], c.backlight);
    // The slider is read after one more sync, once the outcome is known. In the failing case it
    // must be back at 0.5, not at the requested 0.62.
    attached.sync();
    EXPECT_NEAR(*attached.number("display.brightness"), std::min(c.slider, 1.0), 1e-6);
    auto warnings = events.with_message("display worker dispatch failed");
    // Only a failure may log this warning; a limited or unneeded change logs nothing. The
    // assertion also guards the access to warnings[0] below.
    ASSERT_EQ(warnings.size(), c.fault ? 1u : 0u);
    if (c.fault) {
      EXPECT_EQ(*warnings[0].field("op"), "set_brightness");
      // The literal matches the one case that has a fault. Another failing case with a different
      // level would need its own expected text here.
      EXPECT_EQ(*warnings[0].field("requested"), "0.62");
      EXPECT_EQ(*warnings[0].field("error"), *c.fault);
      EXPECT_EQ(warnings[0].module, "settings::panes::display");
    }
  }
}

TEST(DisplayPane, AWorkerThatIsGoneLeavesTheDisplayAsItWas) {
  const std::string unavailable = "Brightness worker is unavailable; the display was not changed.";
  {
    SCOPED_TRACE("no worker thread can start");
    DisplayDevice device;
    AttachedPane attached;
    attached.settle_probe();
    // The starter is replaced only after the probe has settled, so the page has read 0.5 and just
    // the brightness request meets the refusal.
    attached.pane.use_workers(WorkerStarter::refusing_threads());
    attached.request(SetBrightness{0.8});
    // The failure has to show after plain syncs, with no settle to move a worker along.
    attached.sync();
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(),
              OperationStatus::failed(AttachedPane::text_of(SetBrightness{0.8}), unavailable));
    EXPECT_EQ(attached.number("display.brightness"), 0.5);
  }
  {
    SCOPED_TRACE("the answer channel closes while a request is in flight");
    DisplayDevice device;
    AttachedPane attached;
    attached.settle_probe();
    // Here the request gets as far as a worker but its answer never arrives. The outcome must be
    // the same as when no thread starts, so the device is checked too: its backlight is still 0.5.
    attached.pane.use_workers(WorkerStarter::dropping_results());
    attached.request(SetBrightness{0.8});
    attached.sync();
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(),
              OperationStatus::failed(AttachedPane::text_of(SetBrightness{0.8}), unavailable));
    EXPECT_EQ(attached.number("display.brightness"), 0.5);
    EXPECT_EQ(device.displays()["backlight"], 0.5);
  }
}

// A brightness request that comes while another runs waits for it, and is
// then carried out by a change of its own: one for the same level is not
// answered by the first's failure, nor one that came before the probe by
// the level the page had not read yet.
TEST(DisplayPane, ABrightnessRequestThatWaitsIsCarriedOutByItsOwnChange) {
  DisplayDevice device;
  // Starting at 0.7 means the request for 0.5 needs a real change. If it were answered without
  // one, the device would still read 0.7 at the end.
  device.edit_displays([](Json& d) { d["backlight"] = 0.7; });
  AttachedPane attached;
  // The probe is deliberately not settled first: the request has to arrive before the page has
  // read the level.
  attached.request(SetBrightness{0.5});
  attached.sync();
  EXPECT_TRUE(attached.running()) << "it waits for the probe";
  attached.settle();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(AttachedPane::text_of(SetBrightness{0.5}), "Brightness set to 50%."));
  EXPECT_EQ(device.displays()["backlight"], 0.5);

  attached.request(SetBrightness{0.62});
  attached.sync();
  // The id is kept now because status.last moves on with the second request, and the first one's
  // outcome is looked up by id further down.
  const OperationId first = attached.status.last;
  attached.request(SetBrightness{0.62});
  attached.sync();
  // The fault is added once both requests are in and removed before the second runs, so it reaches
  // the first alone. Moving either step would change which request fails.
  device.fault("set_brightness", "The backlight is controlled by the firmware");
  ASSERT_EQ(attached.workers->run_all(), 1u) << "the second waits";
  // The copy is taken after the first run and loses only its faults, so the rest of the device
  // state carries over to the second request.
  auto cleared = device.document();
  cleared.erase("faults");
  kavo_test::write_device(device.sandbox, cleared.dump(2));
  attached.settle();
  // The two equal requests keep separate records: the first stays failed while the current status
  // reports the success of the second.
  EXPECT_EQ(attached.status.records->status_of(first).tag(), OperationStatus::Tag::failed);
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(AttachedPane::text_of(SetBrightness{0.62}), "Brightness set to 62%."));
  EXPECT_EQ(device.displays()["backlight"], 0.62);
}

TEST(DisplayPane, ARequestWhoseValueHoldsEndsWithItsUsualMessage) {
  // Each value equals what the device already has, such as a scale of 100% or a backlight of 0.5.
  // The request must still finish with its success message and not stay idle.
  const struct {
    DisplayOperation operation;
    std::string message;
  } cases[] = {
      {SetAutoBrightness{false}, "Automatic brightness disabled."},
      {SetNightLight{false}, "Night Light turned off."},
      {SetNightLightTemperature{"Warm · 3700 K"}, "Night Light warmth set to Warm · 3700 K."},
      {SetScale{"100%"}, "Display scale set to 100%."},
      {SetBrightness{0.5}, "Brightness set to 50%."},
  };
  DisplayDevice device;
  AttachedPane attached;
  attached.settle_probe();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    attached.request(c.operation);
    // One sync is enough for every case, brightness included, because no change has to be carried
    // out by the worker.
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(AttachedPane::text_of(c.operation), c.message));
    // The cases share one pane, so the status is reset to keep one case's outcome from being seen
    // by the next.
    attached.status.publish(OperationStatus::idle());
  }
  EXPECT_FALSE(std::filesystem::exists(device.settings_file())) << "nothing was saved";
}

TEST(DisplayPane, PreferencesAreSavedAndFollowed) {
  const struct {
    std::string name;
    bool sensor;
    DisplayOperation operation;
    OperationStatus::Tag tag;
    std::string message;
    std::string stored_key;
    // The value expected in the preferences, as a number where the request carries a label: "125%"
    // is stored as 1.25 and "Very warm · 2800 K" as 2800. Null marks the refused case, in which
    // nothing may be stored.
    Json stored;
  } cases[] = {
      {"automatic brightness without a sensor",
       false,
       SetAutoBrightness{true},
       OperationStatus::Tag::failed,
       "Automatic brightness is unavailable because this device has no ambient-light sensor.",
       "auto_brightness",
       nullptr},
      {"automatic brightness with a sensor",
       true,
       SetAutoBrightness{true},
       OperationStatus::Tag::succeeded,
       "Automatic brightness enabled.",
       "auto_brightness",
       true},
      {"Night Light",
       false,
       SetNightLight{true},
       OperationStatus::Tag::succeeded,
       "Night Light turned on.",
       "night_light",
       true},
      {"warmth",
       false,
       SetNightLightTemperature{"Very warm · 2800 K"},
       OperationStatus::Tag::succeeded,
       "Night Light warmth set to Very warm · 2800 K.",
       "night_light_temperature",
       2800},
      {"scale", false, SetScale{"125%"}, OperationStatus::Tag::succeeded, "Display scale set to 125%.", "scale", 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayDevice device;
    // The sensor is set before the pane is attached, since the pane reads the device when it
    // starts up.
    device.edit_displays([&](Json& d) { d["ambient_light_sensor"] = c.sensor; });
    AttachedPane attached;
    attached.settle_probe();
    attached.request(c.operation);
    attached.sync();
    EXPECT_EQ(attached.status.snapshot().tag(), c.tag);
    EXPECT_EQ(*attached.status.snapshot().message(), c.message);
    if (c.stored.is_null()) {
      // A refusal must leave no settings file behind and must show the control as off again.
      EXPECT_FALSE(std::filesystem::exists(device.settings_file()));
      EXPECT_EQ(attached.flag("display.auto_brightness"), false);
    } else {
      EXPECT_EQ(device.display_prefs()[c.stored_key], c.stored);
    }
  }
}

TEST(DisplayPane, AFailedSavePutsEveryPreferenceBackAndThePageSaysWhy) {
  DisplayDevice device;
  // A file where the configuration folder should be: nothing can be saved.
  kavo_test::write_file(device.sandbox.config / "kavo", "not a folder");
  logging::Capture events;
  AttachedPane attached;
  attached.sync();
  // No save can succeed, so the stored values remain the defaults. The expected labels are derived
  // from them, and Night Light asks for the opposite of its default to make sure the request is a
  // change.
  const DisplayPrefs defaults;
  const struct {
    DisplayOperation operation;
    std::string key;
    kavo_ui::ScalarValue stored;
  } cases[] = {
      {SetScale{"150%"}, "display.scale", scale_label(defaults.scale)},
      {SetNightLight{!defaults.night_light}, "display.night_light", defaults.night_light},
      {SetNightLightTemperature{"Very warm · 2800 K"},
       "display.night_light_temperature",
       night_light_label(defaults.night_light_temperature)},
  };
  // The controls hold both texts and flags, so they are compared as scalar values. A missing entry
  // or one that is not a scalar reads as null and fails the comparison instead of being
  // dereferenced.
  auto value = [&](std::string_view key) {
    auto shown = attached.pane.own_document().get(kavo_ui::ObjId::root(), key);
    return shown && *shown && (*shown)->scalar() ? *(*shown)->scalar() : kavo_ui::ScalarValue::null();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    attached.request(c.operation);
    attached.sync();
    EXPECT_EQ(attached.status.snapshot().tag(), OperationStatus::Tag::failed);
    EXPECT_TRUE(attached.status.snapshot().message()->starts_with(setting_not_saved_prefix));
    EXPECT_EQ(value(c.key), c.stored) << "the control shows the stored value";
    ASSERT_TRUE(attached.pane.shown_status());
    EXPECT_TRUE(attached.pane.shown_status()->starts_with(setting_not_saved_prefix));
    attached.sync();
    EXPECT_EQ(value(c.key), c.stored) << "a later sync tries nothing again";
  }
  auto warnings = events.with_message("failed to persist display prefs");
  // One warning for each of the three requests. The extra sync in every round would push the count
  // higher if it tried the save again.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(*warnings[0].field("op"), "display_prefs_save");
  EXPECT_FALSE(std::filesystem::is_regular_file(device.settings_file()));
}

TEST(DisplayPane, NightLightWhileTheBacklightIsBusyLeavesThatOperationRunning) {
  DisplayDevice device;
  AttachedPane attached;
  attached.settle_probe();
  attached.request(SetBrightness{0.62});
  attached.sync();
  // The worker has not been run yet, so the brightness request stays in flight while the next
  // control is changed.
  ASSERT_TRUE(attached.running());
  // The person flips Night Light while the worker waits for the panel.
  attached.put("display.night_light", true);
  attached.sync();
  EXPECT_EQ(device.display_prefs()["night_light"], true);
  // Night Light is saved in the same sync but must not publish its own result, which would replace
  // the running brightness status.
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::running(AttachedPane::text_of(SetBrightness{0.62})));
  attached.settle();
  ASSERT_FALSE(attached.running());
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(AttachedPane::text_of(SetBrightness{0.62}), "Brightness set to 62%."));
}

TEST(DisplayPane, TheGatePutsBackGatedControlsWhileNoDisplayOperationRuns) {
  DisplayDevice device;
  AttachedPane attached;
  attached.settle_probe();
  // These values are put straight into the controls without a request, so no display operation is
  // running when the sync sees them. Brightness, scale and the output's enabled switch must return
  // to what they showed before.
  attached.put("display.brightness", kavo_ui::ScalarValue::f64(0.9));
  attached.put("display.scale", "150%");
  attached.put(display_output_key("eDP-1", "enabled"), false);
  attached.put("display.night_light_temperature", "Subtle · 4500 K");
  attached.sync();
  EXPECT_EQ(attached.number("display.brightness"), 0.5);
  EXPECT_EQ(attached.text("display.scale"), "100%");
  EXPECT_EQ(attached.flag(display_output_key("eDP-1", "enabled")), true);
  EXPECT_EQ(device.displays()["backlight"], 0.5);
  // Warmth is not gated: it is saved at once and publishes nothing.
  EXPECT_EQ(device.display_prefs()["night_light_temperature"], 4500);
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::idle());

  // The status is now running, but with the text of a network operation. The gate must look at the
  // kind of operation and not just at whether something runs.
  attached.status.publish(OperationStatus::running("settings.network-operation:\"Refresh\""));
  attached.put("display.scale", "150%");
  attached.sync();
  EXPECT_EQ(attached.text("display.scale"), "100%") << "another kind's operation does not open the gate";
}

TEST(DisplayPane, APaneWithoutCellsActsOnEveryRecordedChange) {
  DisplayDevice device;
  DisplayPane pane;
  kavo_ui::StateDocument document;
  kavo_ui::SyncContext context;
  // The first sync gives the document its initial values, so that the scale put afterwards counts
  // as a change. With no cells there is no operation status to wait for, and the new scale is
  // saved directly: "150%" becomes 1.5.
  pane.sync(document, context);
  (void)document.put(kavo_ui::ObjId::root(), "display.scale", "150%");
  pane.sync(document, context);
  EXPECT_EQ(device.display_prefs()["scale"], 1.5);
  EXPECT_EQ(state_text_at(document, "display.scale"), "150%");
  EXPECT_TRUE(pane.own_document().empty()) << "it works on the document it is given";
}

TEST(DisplayPane, AChangedSnapshotReloadsTheOutputs) {
  DisplayDevice device;
  AttachedPane attached;
  attached.sync();
  ASSERT_EQ(listed_outputs(attached.pane).size(), 2u);
  // Time moves only when a test advances it. Two seconds is enough to pass the limit of one check
  // a second, whereas the sync just below runs at an unchanged time and must still list both
  // outputs.
  auto a_while_later = [&] { attached.now = attached.now.after(std::chrono::seconds(2)); };

  device.edit_displays([](Json& d) { d["outputs"].erase(1); });
  attached.sync();
  EXPECT_EQ(listed_outputs(attached.pane).size(), 2u) << "checked at most once a second";
  a_while_later();
  attached.settle();
  EXPECT_EQ(listed_outputs(attached.pane), (std::vector<std::string>{"Built-in display = Active · primary"}));

  // Here the whole outputs entry is missing, not just empty, and the page must treat that as
  // having no displays. An empty list from the helper could also mean a missing heading, so the
  // notice itself is checked as well.
  device.edit_displays([](Json& d) { d.erase("outputs"); });
  a_while_later();
  attached.settle();
  EXPECT_TRUE(listed_outputs(attached.pane).empty());
  EXPECT_TRUE(
      kavo_test::shows(kavo_test::page_texts(*attached.pane.fresh_page()), "No displays detected on this device."));
}

} // namespace
} // namespace settings::panes
