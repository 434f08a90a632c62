// Staging display changes: the per-output controls read into a validated
// configuration that waits for Apply, as an agent's request and a person's
// control reach them.

#include "display_fixture.hpp"

#include "panes/display/display_staging.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace settings::panes {
namespace {

using namespace display_operation;
using settings_store::hardware::DisplayConfig;
using settings_store::hardware::OutputMode;
using settings_store::hardware::OutputTransform;
using testing::AttachedPane;
using testing::DisplayDevice;
using testing::Json;

// Sends display operations to a pane attached to a simulated device and compares the configuration
// that then waits for Apply with the committed one, edited by hand to what the operation should
// change. Comparing whole configurations also catches a field that changed unasked. Each test
// prepares the device before it attaches the pane, and lets the probe settle before the first
// request, because labels such as "Mirror Beta" are resolved against the outputs the probe found.
// The two texts here tell apart requests that both succeed: one staged something, the other found
// nothing to change.
const std::string staged_text = "Display change staged. Apply it to preview the new configuration.";
const std::string unchanged_text = "The display configuration already has this setting.";

// Runs the request to its end and reports "succeeded: …" or "failed: …".
std::string carry_out(AttachedPane& attached, const DisplayOperation& operation) {
  // The outcome is read after settling; a request that has not ended by then comes back as
  // "running: ", which matches no expected text and so fails the calling test.
  attached.request(operation);
  attached.settle();
  const auto status = attached.status.snapshot();
  const std::string tag = status.tag() == OperationStatus::Tag::succeeded ? "succeeded: "
                          : status.tag() == OperationStatus::Tag::failed  ? "failed: "
                                                                          : "running: ";
  // Puts the status back to idle and lets the pane see it, so the next request starts clean and
  // its outcome is not mistaken for this one's.
  attached.status.publish(OperationStatus::idle());
  attached.sync();
  return tag + (status.message() ? *status.message() : std::string());
}

TEST(DisplayStaging, OnTheDefaultDevice) {
  DisplayDevice device;
  // Copied before the pane exists, so the later comparison would show a write made by the pane at
  // any point.
  const Json committed = device.displays()["config"];
  AttachedPane attached;
  attached.settle_probe();
  EXPECT_EQ(carry_out(attached, SetOutputScale{"DP-1", "125%"}), "succeeded: " + staged_text);
  EXPECT_EQ(device.displays()["config"], committed) << "staging changes nothing on the device";
  EXPECT_EQ(attached.text(display_output_key("DP-1", "scale")), "125%") << "the control shows the staged value";
  EXPECT_EQ(attached.pane.staged_configuration()->outputs.at("DP-1").scale, 1.25);

  // eDP-1 is at 100% already, so this changes nothing, even though a change to DP-1 is staged at
  // this moment.
  EXPECT_EQ(carry_out(attached, SetOutputScale{"eDP-1", "100%"}), "succeeded: " + unchanged_text);
  EXPECT_EQ(carry_out(attached, SetColorProfileLabel{"DP-1", "Display P3 · display-p3.icc"}),
            "succeeded: " + staged_text);
  // The label joins the profile's name and its id; the configuration keeps the id, and the control
  // turns it back into the full label.
  EXPECT_EQ(attached.pane.staged_configuration()->outputs.at("DP-1").color_profile, "display-p3.icc");
  EXPECT_EQ(attached.text(display_output_key("DP-1", "color_profile")), "Display P3 · display-p3.icc");
}

TEST(DisplayStaging, OperationsOfOtherHandlersStageNothing) {
  DisplayDevice device;
  AttachedPane attached;
  attached.settle_probe();
  const DisplayConfig committed = DisplayConfig::load();
  // Brightness belongs to another handler and takes effect at once, with no Apply.
  EXPECT_EQ(carry_out(attached, SetBrightness{0.4}), "succeeded: Brightness set to 40%.");
  EXPECT_FALSE(attached.pane.staged_configuration()) << "a mode the control merely shows is not a change";
  EXPECT_EQ(carry_out(attached, SetTransformLabel{"DP-1", "Portrait left"}), "succeeded: " + staged_text);
  // The expected value differs from the committed one in the transform alone. Were the mode shown
  // by the control copied in while staging, the comparison would fail.
  DisplayConfig expected = committed;
  expected.outputs.at("DP-1").transform = OutputTransform::rotate270;
  EXPECT_EQ(attached.pane.staged_configuration(), expected);
}

TEST(DisplayStaging, APositionNamesAnOutputByTitleOrByName) {
  for (const std::string label : {"Left of Built-in Retina Panel", "Left of Built-in display"}) {
    SCOPED_TRACE(label);
    // A fresh device and pane for each label: on a shared one the second label would ask for the
    // position already staged and get the unchanged text.
    DisplayDevice device;
    AttachedPane attached;
    attached.settle_probe();
    EXPECT_EQ(carry_out(attached, SetPosition{"DP-1", label}), "succeeded: " + staged_text);
    const auto& entry = attached.pane.staged_configuration()->outputs.at("DP-1");
    // Left of an output means its x less the moved output's own width: 0 - 3840 = -3840, with y
    // taken over as 0.
    EXPECT_EQ(std::pair(entry.x, entry.y), std::pair(-3840, 0));
  }
  DisplayDevice device;
  AttachedPane attached;
  attached.settle_probe();
  // A name that matches no output fails here and leaves both the control and the configuration
  // alone, unlike an unmatched mirror name, which extends the workspace.
  EXPECT_EQ(carry_out(attached, SetPosition{"DP-1", "Left of Nobody"}),
            "failed: The display position does not name a connected display.");
  EXPECT_EQ(attached.text(display_output_key("DP-1", "position")), "Automatic");
  EXPECT_FALSE(attached.pane.staged_configuration());
}

TEST(DisplayStaging, AnInvalidConfigurationKeepsTheEarlierOne) {
  DisplayDevice device;
  device.edit_displays([](Json& d) {
    // DP-1 goes from the output list and from the configuration, so eDP-1 is the one display left
    // and turning it off leaves none in use.
    d["outputs"].erase(1);
    d["config"].erase("DP-1");
  });
  logging::Capture events;
  AttachedPane attached;
  attached.settle_probe();
  ASSERT_EQ(carry_out(attached, SetOutputScale{"eDP-1", "150%"}), "succeeded: " + staged_text);
  // A copy, not a reference, so that it still holds the 150% configuration after the next request.
  const auto earlier = attached.pane.staged_configuration();
  EXPECT_EQ(carry_out(attached, SetEnabled{"eDP-1", false}),
            "failed: The display configuration is not valid: at least one display must stay in use.");
  auto warnings = events.with_message("rejected invalid display configuration");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("error"), "NoEnabledOutput");
  EXPECT_EQ(attached.pane.staged_configuration(), earlier);
  // The switch must come back to on, since the refused value was not staged.
  EXPECT_EQ(attached.flag(display_output_key("eDP-1", "enabled")), true);
}

Json mode(std::uint32_t width, std::uint32_t height, std::uint32_t refresh) {
  // The refresh rate is in millihertz: 60000 is the 60 Hz of the mode labels.
  return Json{{"width", width}, {"height", height}, {"refresh_mhz", refresh}};
}

// Alpha (A-1, primary at the origin, no current mode) and Beta (B-1 at
// (5000, 0), 1280 × 1024).
void two_outputs(DisplayDevice& device) {
  device.edit_displays([](Json& d) {
    // Beta comes first although Alpha is primary, so picking by list order gives a wrong result.
    // Beta's current 1280 × 1024 is missing from its list of modes, which shows that positions are
    // computed from the current mode and not from that list.
    d["outputs"] = Json::array(
        {{{"connector", "B-1"},
          {"name", "Beta"},
          {"modes", Json::array({mode(1920, 1080, 60000), mode(1280, 720, 60000), mode(1920, 1080, 50000)})},
          {"current_mode", mode(1280, 1024, 60000)},
          {"color_profiles", Json::array({{{"id", "b.icc"}, {"name", "Beta factory"}}})}},
         {{"connector", "A-1"},
          {"name", "Alpha"},
          {"modes",
           Json::array(
               {mode(1280, 720, 60000), mode(3840, 2160, 60000), mode(1920, 1080, 50000), mode(1920, 1080, 60000)})},
          {"color_profiles", Json::array({{{"id", "a.icc"}, {"name", "Alpha factory"}}})}}});
    // Replaces the whole configuration, so no entry for the default outputs remains. Neither entry
    // names a mode, which lets the mirror case show that it fills in both.
    d["config"] = Json{{"A-1", {{"primary", true}, {"color_profile", "a.icc"}, {"x", 0}, {"y", 0}}},
                       {"B-1", {{"primary", false}, {"x", 5000}, {"y", 0}}}};
  });
}

TEST(DisplayStaging, TwoOutputs) {
  // Alpha's 3840 × 2160 is larger but Beta does not list it. Both list 1920 × 1080 at 50 and at 60
  // Hz, in opposite orders, so the higher rate has to win by comparison and not by its place in a
  // list.
  const OutputMode common{1920, 1080, 60000};
  // Here staged edits a copy of the committed configuration into the expected one. An empty
  // primary_controls leaves the switches unchecked for that case.
  const struct {
    std::string name;
    DisplayOperation operation;
    std::function<void(DisplayConfig&)> staged;
    std::vector<std::pair<std::string, bool>> primary_controls;
  } cases[] = {
      {"turning the primary off makes the other one primary",
       SetEnabled{"A-1", false},
       [](DisplayConfig& c) {
         // Primary has to move along with the switch-off: an output that is off cannot keep it,
         // and the remaining one takes it over in the same staged change.
         c.outputs["A-1"].enabled = false;
         c.outputs["A-1"].primary = false;
         c.outputs["B-1"].primary = true;
       },
       {{"A-1", false}, {"B-1", true}}},
      {"primary moves to the second output",
       SetPrimary{"B-1", true},
       [](DisplayConfig& c) {
         c.outputs["A-1"].primary = false;
         c.outputs["B-1"].primary = true;
       },
       {{"A-1", false}, {"B-1", true}}},
      {"a mirrored pair gets the largest mode both list",
       SetMirror{"A-1", "Mirror Beta"},
       [&](DisplayConfig& c) {
         // One request changes both outputs: Alpha gets the mirror, and both get the shared mode.
         c.outputs["A-1"].mirror = "B-1";
         c.outputs["A-1"].mode = common;
         c.outputs["B-1"].mode = common;
       },
       {}},
      {"below an output without a current mode",
       SetPosition{"B-1", "Below of Alpha"},
       [](DisplayConfig& c) { c.outputs["B-1"].x = 0, c.outputs["B-1"].y = 1080; },
       {}},
      {"above uses the output's own height",
       SetPosition{"B-1", "Above of Alpha"},
       [](DisplayConfig& c) { c.outputs["B-1"].x = 0, c.outputs["B-1"].y = -1024; },
       {}},
      {"left of uses the output's own width, full HD without a mode",
       SetPosition{"A-1", "Left of Beta"},
       [](DisplayConfig& c) { c.outputs["A-1"].x = 5000 - 1920; },
       {}},
      {"a profile text that is not offered means the system default",
       SetColorProfileLabel{"A-1", "Alpha factory · other.icc"},
       [](DisplayConfig& c) { c.outputs["A-1"].color_profile.reset(); },
       {}},
  };
  // The position cases by number: Alpha sits at (0, 0) and counts as 1920 × 1080 for lack of a
  // mode, so below it is y = 0 + 1080. Above it, Beta's own height counts: 0 - 1024 = -1024. Alpha
  // left of Beta lands at x = 5000 - 1920 = 3080 and keeps y = 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayDevice device;
    two_outputs(device);
    AttachedPane attached;
    attached.settle_probe();
    // Loaded from the device, so it has the committed values as the pane's starting point; the
    // case's edit then goes on top.
    DisplayConfig expected = DisplayConfig::load();
    c.staged(expected);
    EXPECT_EQ(carry_out(attached, c.operation), "succeeded: " + staged_text);
    EXPECT_EQ(attached.pane.staged_configuration(), expected);
    for (const auto& [connector, primary] : c.primary_controls) {
      // The switches show the staged primary before anything is applied.
      EXPECT_EQ(attached.flag(display_output_key(connector, "primary")), primary) << connector;
    }
  }
}

TEST(DisplayStaging, AnUnmatchedMirrorExtendsAndANewChangeReplacesTheStagedOne) {
  DisplayDevice device;
  two_outputs(device);
  device.edit_displays([](Json& d) {
    // Starts from a mirror that is already committed, with the shared mode on both outputs, so
    // that losing the mirror counts as a change and gets staged.
    d["config"]["A-1"]["mirror"] = "B-1";
    d["config"]["A-1"]["mode"] = mode(1920, 1080, 60000);
    d["config"]["B-1"]["mode"] = mode(1920, 1080, 60000);
  });
  AttachedPane attached;
  attached.settle_probe();
  EXPECT_EQ(attached.text(display_output_key("A-1", "mirror")), "Mirror Beta");
  // No output is called Gamma, so the request is read as extending the workspace and clears the
  // mirror.
  EXPECT_EQ(carry_out(attached, SetMirror{"A-1", "Mirror Gamma"}), "succeeded: " + staged_text);
  EXPECT_FALSE(attached.pane.staged_configuration()->outputs.at("A-1").mirror);
  EXPECT_EQ(carry_out(attached, SetOutputScale{"B-1", "200%"}), "succeeded: " + staged_text);
  const auto& staged = *attached.pane.staged_configuration();
  EXPECT_EQ(staged.outputs.at("B-1").scale, 2.0);
  EXPECT_FALSE(staged.outputs.at("A-1").mirror) << "the new configuration builds on the staged one";
}

// eDP-1 mirrors HDMI-1, which is gone; DP-1 keeps a profile it no longer
// offers. The controls show "Extend workspace" and "System default".
void values_the_device_lost(DisplayDevice& device) {
  device.edit_displays([](Json& d) {
    // No connected output is called HDMI-1, so this reference leads nowhere.
    d["config"]["eDP-1"]["mirror"] = "HDMI-1";
    d["config"]["DP-1"]["color_profile"] = "retired.icc";
  });
}

TEST(DisplayStaging, ACommittedValueTheDeviceLostDoesNotLockStaging) {
  // The first three cases have an empty edit because the clearing of both lost values, done for
  // every case below, is already the whole expected change.
  const struct {
    std::string name;
    DisplayOperation operation;
    std::function<void(DisplayConfig&)> staged;
  } cases[] = {
      {"extending the workspace clears the mirror", SetMirror{"eDP-1", "Extend workspace"}, [](DisplayConfig&) {}},
      {"the system default clears the profile", SetColorProfileLabel{"DP-1", "System default"}, [](DisplayConfig&) {}},
      {"the system default by id", SetColorProfile{"DP-1", std::nullopt}, [](DisplayConfig&) {}},
      {"a scale change goes without both",
       SetOutputScale{"DP-1", "125%"},
       [](DisplayConfig& c) { c.outputs["DP-1"].scale = 1.25; }},
      {"another mirror replaces the lost one",
       SetMirror{"eDP-1", "Mirror DELL U2723QE"},
       [](DisplayConfig& c) { c.outputs["eDP-1"].mirror = "DP-1"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayDevice device;
    values_the_device_lost(device);
    AttachedPane attached;
    attached.settle_probe();
    // Checked before any request: the controls fall back to these texts while the committed
    // configuration still holds the lost values.
    EXPECT_EQ(attached.text(display_output_key("eDP-1", "mirror")), "Extend workspace");
    EXPECT_EQ(attached.text(display_output_key("DP-1", "color_profile")), "System default");
    DisplayConfig expected = DisplayConfig::load();
    // Both lost values go whichever one the request is about. These resets must come before the
    // case's own edit, or they would wipe the mirror to DP-1 that the last case sets.
    expected.outputs["eDP-1"].mirror.reset();
    expected.outputs["DP-1"].color_profile.reset();
    c.staged(expected);
    EXPECT_EQ(carry_out(attached, c.operation), "succeeded: " + staged_text);
    EXPECT_EQ(attached.pane.staged_configuration(), expected);
  }
}

TEST(DisplayStaging, ALostValueIsNotStagedUnasked) {
  DisplayDevice device;
  values_the_device_lost(device);
  AttachedPane attached;
  attached.settle_probe();
  EXPECT_EQ(carry_out(attached, SetBrightness{0.4}), "succeeded: Brightness set to 40%.");
  // The lost mirror is on eDP-1 and the lost profile on DP-1; these two requests address the other
  // output each time, where the value is already the default. Dropping lost values does not count
  // as a change by itself.
  EXPECT_EQ(carry_out(attached, SetMirror{"DP-1", "Extend workspace"}), "succeeded: " + unchanged_text);
  EXPECT_EQ(carry_out(attached, SetColorProfileLabel{"eDP-1", "System default"}), "succeeded: " + unchanged_text);
  EXPECT_FALSE(attached.pane.staged_configuration());
}

TEST(DisplayStaging, ChoiceLists) {
  // Fills in the title and connector and leaves the rest at its defaults, which is enough for the
  // choice lists.
  auto named = [](std::string title, std::string connector) {
    DisplayOutput output;
    output.title = std::move(title);
    output.connector = std::move(connector);
    return output;
  };
  const auto panel = named("Built-in display", "eDP-1");
  const auto monitor = named("DELL", "DP-1");
  // An output is not offered a place relative to itself. These are the same texts that SetPosition
  // takes, "Above of" included.
  EXPECT_EQ(position_choices(monitor, {panel, monitor}),
            (std::vector<std::string>{"Automatic",
                                      "Left of Built-in display",
                                      "Right of Built-in display",
                                      "Above of Built-in display",
                                      "Below of Built-in display"}));
  EXPECT_EQ(mirror_choices(panel, {panel, monitor}), (std::vector<std::string>{"Extend workspace", "Mirror DELL"}));
  EXPECT_EQ(position_choices(panel, {panel}), (std::vector<std::string>{"Automatic"}));
  // Two equal modes share one label; the label must still find a mode and not be refused as
  // ambiguous.
  const std::vector<OutputMode> modes = {{1920, 1080, 60000}, {1920, 1080, 60000}};
  EXPECT_EQ(find_mode_by_label(modes, "1920 × 1080 @ 60 Hz"), modes[0]);
  // A label without the refresh rate matches nothing, as it could stand for several modes.
  EXPECT_FALSE(find_mode_by_label(modes, "1920 × 1080"));
}

} // namespace
} // namespace settings::panes
