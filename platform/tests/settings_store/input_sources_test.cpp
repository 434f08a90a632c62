/*
 * Checks which texts parse as a keyboard layout with an optional variant, and how a configuration
 * brings its list of sources into line with its active layout. Parsing gives either a source whose
 * code reproduces the text or an error message. Normalising is run over a table of before and
 * after states, then once more to see that unrelated settings survive.
 */
#include <settings_store/input_sources.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settings_store::KeyboardInputSource;
using settings_store::RichInputConfig;

TEST(KeyboardInputSource, AcceptsXkbNamesAndKeepsTheCode) {
  for (std::string text : {"us", "us:colemak", "de:nodeadkeys", "gb:extd", "ca:multix", "us:dvorak-alt-intl", "brai"}) {
    auto source = KeyboardInputSource::parse(text);
    ASSERT_TRUE(source.has_value()) << text;
    EXPECT_EQ(source->code(), text);
  }
  auto source = KeyboardInputSource::parse("us:intl");
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->layout, "us");
  EXPECT_EQ(source->variant, "intl");
}

TEST(KeyboardInputSource, RefusesWhatIsNotAnXkbName) {
  // An empty part on either side of the colon is refused, and so are a second colon, characters
  // outside the name set and a name of 65 characters.
  const std::vector<std::string> refused = {
      "", ":", "us:", ":intl", "us:intl:x", "us(intl)", "us+de", "us intl", " us", "ü", std::string(65, 'a')};
  for (const auto& text : refused) {
    EXPECT_FALSE(KeyboardInputSource::parse(text).has_value()) << text;
  }
  EXPECT_EQ(KeyboardInputSource::parse("").error(), "keyboard layout name is empty");
  EXPECT_EQ(KeyboardInputSource::parse("us:a b").error(), "keyboard variant name has an unsupported character");
}

struct NormaliseCase {
  std::string name;
  std::string active;
  std::vector<std::string> list;
  std::string want_active;
  std::vector<std::string> want_list;
};

TEST(RichInputConfig, NormalisesSources) {
  // At most four sources remain, without empty codes or repeats, and the active one is among them.
  // With e active, the list a to e becomes a, b, c, e: the active fifth takes the last place. An
  // active layout that is absent goes first instead, so d falls off the list a to d.
  const std::vector<NormaliseCase> cases = {
      {"a normal list stays in its order", "de", {"fr", "de", "us"}, "de", {"fr", "de", "us"}},
      {"four sources stay", "se", {"us", "de", "fr", "se"}, "se", {"us", "de", "fr", "se"}},
      {"an empty list gets the active layout", "de", {}, "de", {"de"}},
      {"an empty list and no active layout give us", "", {}, "us", {"us"}},
      {"no active layout takes the first code", "", {"fr", "de"}, "fr", {"fr", "de"}},
      {"empty codes and later duplicates go", "de", {"", "de", "fr", "de", ""}, "de", {"de", "fr"}},
      {"a missing active layout goes first", "it", {"us", "de"}, "it", {"it", "us", "de"}},
      {"a missing active layout cuts the list to four", "it", {"a", "b", "c", "d"}, "it", {"it", "a", "b", "c"}},
      {"five sources keep the first four", "b", {"a", "b", "c", "d", "e"}, "b", {"a", "b", "c", "d"}},
      {"the active fifth source is never dropped", "e", {"a", "b", "c", "d", "e"}, "e", {"a", "b", "c", "e"}},
      {"duplicates count before the cut", "d", {"a", "a", "b", "c", "d"}, "d", {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    RichInputConfig config;
    config.keyboard_layout = c.active;
    config.keyboard_layouts = c.list;
    config.normalise_sources();
    EXPECT_EQ(config.keyboard_layout, c.want_active) << c.name;
    EXPECT_EQ(config.keyboard_layouts, c.want_list) << c.name;
  }
}

TEST(RichInputConfig, NormalisingTouchesOnlyTheSources) {
  RichInputConfig config;
  config.pointer_speed = 0.9;
  config.adaptive_acceleration = false;
  config.compose_key = "ralt";
  // An empty list forces a change, so the untouched members are compared after real work.
  config.keyboard_layouts = {};
  config.normalise_sources();
  EXPECT_EQ(config.pointer_speed, 0.9);
  EXPECT_FALSE(config.adaptive_acceleration);
  EXPECT_EQ(config.compose_key, "ralt");
  EXPECT_EQ(config.keyboard_layouts, std::vector<std::string>{"us"});
}

} // namespace
