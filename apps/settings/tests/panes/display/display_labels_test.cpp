// The texts of the display values and the stored display record, as a person
// and settings.json see them.

#include "panes/display/display_labels.hpp"

#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace settings::panes {
namespace {

using settings_store::hardware::OutputTransform;

// Values that match no row take the nearest one. Scale 1.125 is 0.125 from both 100% and 125%, and
// the earlier row wins. Warmth 4100 is 400 from both 4500 and 3700, and 3250 is 450 from both 3700
// and 2800; in both ties the higher number wins. Values beyond the ends take the end row.
TEST(DisplayLabels, NearestRowsAndRecords) {
  const struct {
    std::string name;
    // A callable, so that functions with different argument types share one table. The two parse
    // cases turn has_value() into "0", meaning that no row was matched.
    std::function<std::string()> shown;
    std::string expected;
  } cases[] = {
      {"scale between two rows takes the earlier", [] { return std::string(scale_label(1.125)); }, "100%"},
      {"scale near a row", [] { return std::string(scale_label(1.3)); }, "125%"},
      {"scale past the last row", [] { return std::string(scale_label(5.0)); }, "200%"},
      {"warmth nearer the first row", [] { return std::string(night_light_label(4100)); }, "Subtle · 4500 K"},
      {"warmth between the first two", [] { return std::string(night_light_label(3250)); }, "Warm · 3700 K"},
      {"warmth of zero", [] { return std::string(night_light_label(0)); }, "Very warm · 2800 K"},
      {"normal", [] { return std::string(transform_label(OutputTransform::normal)); }, "Landscape"},
      {"rotate90", [] { return std::string(transform_label(OutputTransform::rotate90)); }, "Portrait right"},
      {"rotate180", [] { return std::string(transform_label(OutputTransform::rotate180)); }, "Upside down"},
      {"rotate270", [] { return std::string(transform_label(OutputTransform::rotate270)); }, "Portrait left"},
      {"an unknown rotation",
       [] { return std::string(transform_label(static_cast<OutputTransform>(9))); },
       "Landscape"},
      {"a scale label that is no row", [] { return std::to_string(parse_scale_label("110%").has_value()); }, "0"},
      {"a warmth label that is no row",
       [] { return std::to_string(parse_night_light_label("Warm").has_value()); },
       "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown(), c.expected) << c.name;
  }
}

TEST(DisplayLabels, TheStoredDisplaySection) {
  // Gives the test a config folder of its own. It has to outlive the loop, because load() takes no
  // path and finds settings.json through it.
  kavo_test::XdgSandbox sandbox;
  const struct {
    std::string name;
    std::string display;
    // The fields stand in the order of the array form: automatic brightness, night light, warmth,
    // scale. Keys left out take false for night light, 3700 for warmth and 1.0 for scale, without
    // disturbing those that are present. The unknown "extra" key is ignored.
    DisplayPrefs expected;
  } cases[] = {
      {"a missing night_light takes its default alone",
       R"({"auto_brightness": true, "scale": 2.0})",
       DisplayPrefs{true, false, 3700, 2.0}},
      {"a repeated key keeps the section, with the later value",
       R"({"auto_brightness": true, "night_light": true, "night_light": false})",
       DisplayPrefs{true, false, 3700, 1.0}},
      {"the array form", R"([true, true, 2800, 1.5])", DisplayPrefs{true, true, 2800, 1.5}},
      {"missing warmth and scale take their defaults",
       R"({"auto_brightness": false, "night_light": true, "extra": 1})",
       DisplayPrefs{false, true, 3700, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round overwrites the file with a complete document around the section, so nothing
    // carries over from the case before.
    kavo_test::write_file(sandbox.config / "kavo" / "settings.json", R"({"version": 1, "display": )" + c.display + "}");
    EXPECT_EQ(SettingsPrefs::load().display, c.expected);
  }
}

} // namespace
} // namespace settings::panes
