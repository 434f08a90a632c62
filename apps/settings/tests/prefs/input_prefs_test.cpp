/*
 * Checks how InputPrefs settles its keyboard layouts: the current one must be in the list, while
 * empty and repeated entries go.
 */
#include "prefs/preference_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settings::InputPrefs;

TEST(InputPrefs, NormalisingChangesOnlyTheSources) {
  InputPrefs prefs;
  prefs.accel_profile = "flat";
  prefs.pointer_speed = 0.8;
  prefs.compose_key = "caps";
  prefs.keyboard_layout = "fr";
  // "fr" is missing and goes in front; the empty entry and the second "de" are dropped.
  prefs.keyboard_layouts = {"de", "", "de", "us"};
  InputPrefs want = prefs;
  prefs.normalise_sources();
  want.keyboard_layout = "fr";
  want.keyboard_layouts = {"fr", "de", "us"};
  EXPECT_EQ(prefs, want);
}

TEST(InputPrefs, AKeptOrderSurvivesNormalising) {
  InputPrefs prefs;
  prefs.keyboard_layout = "us";
  // "us" is already listed, so it keeps its last place.
  prefs.keyboard_layouts = {"de", "us:colemak", "us"};
  prefs.normalise_sources();
  EXPECT_EQ(prefs.keyboard_layouts, (std::vector<std::string>{"de", "us:colemak", "us"}));
  EXPECT_EQ(prefs.keyboard_layout, "us");
}

} // namespace
