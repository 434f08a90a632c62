/*
 * Checks the rules a display configuration must meet against the outputs that are connected, and
 * the two texts of an error. Each case changes a fresh copy of one valid layout, validates it
 * against the same probed capabilities and compares the debug form of the error. The starting
 * layout therefore has to stay valid, or unrelated cases would report its fault instead of their
 * own.
 */
#include <settings_store/display_config.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace settings_store::hardware;

namespace {

constexpr OutputMode uhd{3840, 2160, 60000};
constexpr OutputMode fhd{1920, 1080, 60000};
constexpr OutputMode wide{2560, 1600, 60000};

// The modes are chosen to overlap in part: fhd is common to all three, wide belongs to the panel
// and uhd to the monitor. The last two flags are HDR and variable refresh; eDP-1 has just the
// second and DP-1 just the first, so each can fail one rule.
std::vector<OutputCapabilities> probed() {
  return {
      {"eDP-1", "Panel", {wide, fhd}, {"panel.icc"}, false, true},
      {"DP-1", "Monitor", {uhd, fhd}, {"p3.icc"}, true, false},
      {"HDMI-A-1", "TV", {fhd}, {}, false, false},
  };
}

DisplayConfig valid() {
  DisplayConfig config;
  config.outputs["eDP-1"].primary = true;
  // Places the monitor to the right of a panel 2560 wide.
  config.outputs["DP-1"].x = 2560;
  config.outputs["HDMI-A-1"].enabled = false;
  return config;
}

TEST(DisplayConfigValidation, EachRuleHasItsError) {
  const struct {
    std::string name;
    std::function<void(DisplayConfig&)> change;
    std::string error;
  } cases[] = {
      {"a valid layout", [](DisplayConfig&) {}, ""},
      {"a mirrored pair on a common mode",
       [](DisplayConfig& c) {
         c.outputs["DP-1"].mirror = "eDP-1";
         c.outputs["DP-1"].mode = fhd;
         c.outputs["eDP-1"].mode = fhd;
       },
       ""},
      {"an entry of an output that is not connected is not checked",
       [](DisplayConfig& c) {
         // This would be a second primary and an invalid scale if it counted, but DP-9 is not
         // among the probed outputs.
         c.outputs["DP-9"].primary = true;
         c.outputs["DP-9"].scale = 9.0;
       },
       ""},
      {"every probed output off",
       [](DisplayConfig& c) {
         // HDMI-A-1 is already off in the valid layout, so switching these two off leaves nothing
         // in use.
         c.outputs["eDP-1"].enabled = false;
         c.outputs["DP-1"].enabled = false;
       },
       "NoEnabledOutput"},
      {"two primaries", [](DisplayConfig& c) { c.outputs["DP-1"].primary = true; }, "MultiplePrimary"},
      {"a mirror of an output not connected",
       [](DisplayConfig& c) { c.outputs["DP-1"].mirror = "DP-9"; },
       R"(UnknownMirrorTarget { output: "DP-1", target: "DP-9" })"},
      {"two outputs mirroring each other",
       [](DisplayConfig& c) {
         // Both outputs are in the ring, but one error is reported, and it names DP-1.
         c.outputs["DP-1"].mirror = "eDP-1";
         c.outputs["eDP-1"].mirror = "DP-1";
       },
       R"(MirrorCycle { output: "DP-1" })"},
      {"an output mirroring itself",
       [](DisplayConfig& c) { c.outputs["eDP-1"].mirror = "eDP-1"; },
       R"(MirrorCycle { output: "eDP-1" })"},
      {"a mirror on a mode its target lacks",
       [](DisplayConfig& c) {
         c.outputs["DP-1"].mirror = "eDP-1";
         c.outputs["DP-1"].mode = uhd;
       },
       R"(IncompatibleMirrorModes { output: "DP-1", target: "eDP-1" })"},
      {"a mirrored pair on two different modes",
       [](DisplayConfig& c) {
         // HDMI-A-1 is still off here, yet its mirror is checked. DP-1 lists fhd too, so the mode
         // is possible; the pair fails because DP-1 is set to uhd instead.
         c.outputs["HDMI-A-1"].mirror = "DP-1";
         c.outputs["HDMI-A-1"].mode = fhd;
         c.outputs["DP-1"].mode = uhd;
       },
       R"(IncompatibleMirrorModes { output: "HDMI-A-1", target: "DP-1" })"},
      {"a mode the output does not list",
       [](DisplayConfig& c) { c.outputs["eDP-1"].mode = uhd; },
       R"(UnsupportedMode { output: "eDP-1" })"},
      {"a scale between the steps",
       [](DisplayConfig& c) { c.outputs["DP-1"].scale = 1.1; },
       R"(InvalidScale { output: "DP-1" })"},
      {"HDR where it is unavailable",
       [](DisplayConfig& c) { c.outputs["eDP-1"].hdr = true; },
       R"(UnsupportedHdr { output: "eDP-1" })"},
      {"variable refresh where it is unavailable",
       [](DisplayConfig& c) { c.outputs["DP-1"].vrr = true; },
       R"(UnsupportedVrr { output: "DP-1" })"},
      {"a profile of another output",
       [](DisplayConfig& c) { c.outputs["DP-1"].color_profile = "panel.icc"; },
       R"(UnsupportedColorProfile { output: "DP-1" })"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = valid();
    c.change(config);
    auto checked = config.validate_for(probed());
    // A valid configuration is turned into an empty string, which is why an empty error in the
    // table means that it passes.
    EXPECT_EQ(checked ? std::string() : debug_form(checked.error()), c.error);
  }
}

TEST(DisplayConfigValidation, ErrorsReadAsSentences) {
  EXPECT_EQ(display_text(display_config_error::NoEnabledOutput{}), "at least one display must stay in use");
  EXPECT_EQ(display_text(display_config_error::UnknownMirrorTarget{"DP-1", "DP-9"}),
            "DP-1 mirrors DP-9, which is not connected");
  // Quotes inside an output's name are escaped in the debug form, so the name still ends where its
  // closing quote stands.
  EXPECT_EQ(debug_form(display_config_error::MirrorCycle{R"(a"b)"}), R"(MirrorCycle { output: "a\"b" })");
}

} // namespace
