/*
 * Checks that KeyboardLayoutCatalog keeps its parsed layouts until the rules file changes. The one
 * test rewrites, back-dates and finally removes an evdev.xml in a temporary folder, and after each
 * step compares the layouts with the running count from reads().
 */
#include "input_sources/keyboard_layout_catalog.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace settings {
namespace {

namespace fs = std::filesystem;

// The label is "Layout " plus the code, so sorting by label equals sorting by code: us, de in the
// file comes back as de, us.
std::string catalog_rules(const std::vector<std::string>& codes) {
  std::string layouts;
  for (const auto& code : codes) {
    layouts += "<layout><configItem><name>" + code + "</name><description>Layout " + code +
               "</description></configItem></layout>";
  }
  return "<?xml version=\"1.0\"?>\n<xkbConfigRegistry><layoutList>" + layouts + "</layoutList></xkbConfigRegistry>\n";
}

std::vector<std::string> codes_of(std::span<const KeyboardLayoutOption> layouts) {
  std::vector<std::string> codes;
  for (const auto& layout : layouts) {
    codes.push_back(layout.code);
  }
  return codes;
}

TEST(KeyboardLayoutCatalog, ReadsTheRulesFileAgainOnlyAfterItChanged) {
  kavo_test::TempDir dir;
  const fs::path rules = dir / "evdev.xml";
  kavo_test::write_file(rules, catalog_rules({"us", "de"}));
  KeyboardLayoutCatalog catalog({rules});

  EXPECT_EQ(codes_of(catalog.layouts()), (std::vector<std::string>{"de", "us"}));
  EXPECT_EQ(codes_of(catalog.layouts()), (std::vector<std::string>{"de", "us"}));
  EXPECT_EQ(catalog.reads(), 1u) << "an unchanged file is not parsed again";

  kavo_test::write_file(rules, catalog_rules({"us", "de", "fr"}));
  EXPECT_EQ(codes_of(catalog.layouts()), (std::vector<std::string>{"de", "fr", "us"}));
  EXPECT_EQ(catalog.reads(), 2u);

  // Same size, older time: a file put back from elsewhere is read too.
  kavo_test::write_file(rules, catalog_rules({"us", "de", "nl"}));
  // Replacing fr with nl keeps the byte count, so only the time tells the files apart. It moves
  // backwards, so a check for a newer time alone would miss the change.
  fs::last_write_time(rules, fs::last_write_time(rules) - std::chrono::hours(1));
  EXPECT_EQ(codes_of(catalog.layouts()), (std::vector<std::string>{"de", "nl", "us"}));
  EXPECT_EQ(catalog.reads(), 3u);

  fs::remove(rules);
  EXPECT_EQ(catalog.layouts().size(), 16u) << "the built-in list once the file is gone";
  EXPECT_EQ(catalog.reads(), 4u);
}

} // namespace
} // namespace settings
