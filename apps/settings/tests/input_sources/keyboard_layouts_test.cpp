/*
 * Checks how stored keyboard sources turn into the labels a user sees, can choose from and can
 * still add. Each case runs one InputPrefs through active_source_labels in both modes for
 * uninstalled codes and through addable_source_labels, all against the same installed list.
 */
#include "input_sources/keyboard_layouts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;
using Labels = std::vector<std::string>;

// The order matters: addable labels come back in this order, while configured sources keep the
// order in which they were stored.
const std::vector<KeyboardLayoutOption> installed = {
    {"us", "English (US)"},
    {"de", "German"},
    {"fr", "French"},
};

// The active layout shows in the result only when the sources are empty, as in the case with {}
// and "fr", which yields French alone.
InputPrefs with_sources(std::vector<std::string> sources, std::string active = "us") {
  InputPrefs input;
  input.keyboard_layouts = std::move(sources);
  input.keyboard_layout = std::move(active);
  return input;
}

TEST(KeyboardLayouts, NamesConfiguredSourcesAfterTheInstalledLayouts) {
  const struct {
    std::string name;
    InputPrefs input;
    Labels shown;
    Labels offered;
    Labels addable;
  } cases[] = {
      {"installed sources keep the stored order",
       with_sources({"de", "us"}),
       {"German", "English (US)"},
       {"German", "English (US)"},
       {"French"}},
      {"an uninstalled code is shown as itself but not offered",
       with_sources({"us", "xx:gone"}),
       {"English (US)", "xx:gone"},
       {"English (US)"},
       {"German", "French"}},
      {"an empty list stands for the active layout alone",
       with_sources({}, "fr"),
       {"French"},
       {"French"},
       {"English (US)", "German"}},
      {"nothing is addable when every layout is configured",
       with_sources({"fr", "de", "us"}),
       {"French", "German", "English (US)"},
       {"French", "German", "English (US)"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(active_source_labels(c.input, installed, UninstalledSources::show_code), c.shown);
    EXPECT_EQ(active_source_labels(c.input, installed, UninstalledSources::leave_out), c.offered);
    EXPECT_EQ(addable_source_labels(c.input, installed), c.addable);
  }
}

TEST(KeyboardLayouts, LabelIsTheFirstMatchOrTheCode) {
  // The code is listed twice to show that the first entry wins. Matching is case-sensitive, so
  // "US" finds nothing and comes back as its own label.
  const std::vector<KeyboardLayoutOption> twice = {{"us", "English (US)"}, {"us", "Second"}};
  EXPECT_EQ(keyboard_layout_label(twice, "us"), "English (US)");
  EXPECT_EQ(keyboard_layout_label(twice, "US"), "US");
  EXPECT_EQ(keyboard_layout_label({}, "de"), "de");
}

} // namespace
