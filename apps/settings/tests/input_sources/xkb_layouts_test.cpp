/*
 * Feeds small XKB rules files to load_xkb_layouts and checks the codes, labels and order that come
 * out. The helpers nest: variant() text goes into layout(), that into rules(), and write() stores
 * the result in a temporary folder. Further tests cover the walk through several files down to the
 * built-in list, and the rules installed on the machine, if there are some.
 */
#include "input_sources/xkb_layouts.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace settings {
namespace {

namespace fs = std::filesystem;

fs::path write(const kavo_test::TempDir& dir, const std::string& name, const std::string& text) {
  fs::path path = dir / name;
  std::ofstream(path) << text;
  return path;
}

// Texts are inserted without escaping, so a caller has to pass markup characters as references,
// such as &lt; for a less-than sign.
std::string layout(const std::string& name, const std::string& description, const std::string& variants = "") {
  return "<layout><configItem><name>" + name + "</name><description>" + description +
         "</description></configItem><variantList>" + variants + "</variantList></layout>";
}

std::string variant(const std::string& name, const std::string& description) {
  return "<variant><configItem><name>" + name + "</name><description>" + description +
         "</description></configItem></variant>";
}

std::string rules(const std::string& layouts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xkbConfigRegistry><layoutList>\n" + layouts +
         "\n</layoutList></xkbConfigRegistry>\n";
}

TEST(XkbLayouts, ReadsLayoutsAndTheirVariants) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<KeyboardLayoutOption> layouts;
  };
  // A variant's code is layout:variant and its label joins both descriptions; an empty description
  // falls back to the name, as for colemak. In the shared-label row a plain byte sort would put
  // "danish" last, after the capitals, while the lower-cased one puts it second. There us stays
  // ahead of gb as in the file, which shows that the codes are added after sorting: "· gb" would
  // otherwise come first. A blank description, as for nl, leaves the code as label.
  const std::vector<Case> cases = {
      {"a layout with two variants",
       rules(layout(
           "us", "English (US)", variant("colemak", "") + variant("intl", "English (US, intl., with dead keys)"))),
       {{"us", "English (US)"},
        {"us:colemak", "English (US) \u2014 colemak"},
        {"us:intl", "English (US) \u2014 English (US, intl., with dead keys)"}}},
      {"references are decoded and the pieces of a text joined",
       rules(layout("cz", "Czech", variant("bksl", "Czech (with &lt;\\|&gt; key)"))),
       {{"cz", "Czech"}, {"cz:bksl", "Czech \u2014 Czech (with <\\|> key)"}}},
      {"numeric references too", rules(layout("fr", "Fran&#231;ais")), {{"fr", "Fran\u00e7ais"}}},
      {"a shared label gets the code, after a lower-cased sort",
       rules(layout("us", "English (US)", variant("alt", "")) + layout("dk", "danish") + layout("cz", "Czech") +
             layout("gb", "English (US)")),
       {{"cz", "Czech"},
        {"dk", "danish"},
        {"us", "English (US) \u00b7 us"},
        {"gb", "English (US) \u00b7 gb"},
        {"us:alt", "English (US) \u2014 alt"}}},
      {"a repeated code keeps the first, a nameless variant and a refused name are left out",
       rules(layout("de", "German", variant("", "Nameless")) + layout("de", "Deutsch") + layout("bad name", "Bad") +
             layout("nl", "  ")),
       {{"de", "German"}, {"nl", "nl"}}},
  };
  for (const auto& c : cases) {
    kavo_test::TempDir dir;
    EXPECT_EQ(load_xkb_layouts({write(dir, "evdev.xml", c.file)}), c.layouts) << c.name;
  }
}

TEST(XkbLayouts, FallsBackToTheNextFileAndThenTheBuiltInList) {
  kavo_test::TempDir dir;
  // Well-formed but without a layout, which must send the loader on to the next file just as the
  // broken one does.
  const auto empty = write(dir, "evdev.xml", rules(""));
  const auto broken = write(dir, "broken.xml", "<xkbConfigRegistry><layout>");
  const auto base = write(dir, "base.xml", rules(layout("de", "German")));
  EXPECT_EQ(load_xkb_layouts({empty, broken, base}), (std::vector<KeyboardLayoutOption>{{"de", "German"}}));

  const auto built_in = load_xkb_layouts({empty, broken, dir / "missing.xml"});
  ASSERT_EQ(built_in.size(), 16U);
  EXPECT_EQ(built_in, built_in_keyboard_layouts());
  // The built-in list keeps its own order and isn't sorted by label: English (US) is first and
  // Danish last.
  EXPECT_EQ(built_in.front(), (KeyboardLayoutOption{"us", "English (US)"}));
  EXPECT_EQ(built_in[2], (KeyboardLayoutOption{"us:colemak", "English (US) \u2014 Colemak"}));
  EXPECT_EQ(built_in.back(), (KeyboardLayoutOption{"dk", "Danish"}));
}

TEST(XkbLayouts, TheInstalledRulesGiveUniqueCodes) {
  const auto installed = std::ranges::find_if(xkb_rules_files, [](auto path) { return fs::exists(path); });
  if (installed == xkb_rules_files.end()) {
    // The outcome depends on the host's XKB data, so a machine without it skips the test and
    // doesn't fail it.
    GTEST_SKIP() << "no XKB rules file on this machine";
  }
  const auto layouts = load_xkb_layouts();
  ASSERT_FALSE(layouts.empty());
  std::set<std::string> codes;
  for (const auto& option : layouts) {
    // insert reports false in second when the code is already in the set, which is how a duplicate
    // shows up.
    EXPECT_TRUE(codes.insert(option.code).second) << option.code;
    EXPECT_FALSE(option.label.empty()) << option.code;
  }
}

} // namespace
} // namespace settings
