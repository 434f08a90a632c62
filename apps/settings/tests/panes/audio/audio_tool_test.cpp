// wpctl as the Sound pane reads it: the device listing's grammar, the level
// line, the setters' error texts and the level they send.

#include "panes/audio/audio_tool.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using Json = nlohmann::ordered_json;

// Shortens the expected lists below; an entry is not the default unless the test says so.
AudioDeviceEntry entry(std::string name, std::uint32_t id, bool is_default = false) {
  return AudioDeviceEntry{std::move(name), id, is_default};
}

TEST(WpctlStatus, ReadsTheEntriesOfTheAudioBlock) {
  // The listing is the raw text of the tool, and lists holds the outputs (sinks) first and the
  // inputs (sources) second. An empty second pair of braces means that no inputs are expected.
  struct Case {
    std::string name;
    std::string listing;
    AudioDeviceLists lists;
  };
  // Each case isolates one rule. Ids must fit 32 unsigned bits, so 4294967296, one more than the
  // largest, is skipped, while a leading plus is accepted and +35 reads as 35.
  const std::vector<Case> cases = {
      {"defaults are marked by a star",
       "Audio\n ├─ Sinks:\n │  *   30. Stereo               [vol: 1.00]\n │      31. Mono [vol: 0.46 MUTED]\n"
       " │  \n ├─ Sources:\n │  *   32. Mic\n",
       {{entry("Stereo", 30, true), entry("Mono", 31)}, {entry("Mic", 32, true)}}},
      {"a listing without a star has no default",
       "Audio\n ├─ Sinks:\n │      30. Stereo\n │      31. Mono\n",
       {{entry("Stereo", 30), entry("Mono", 31)}, {}}},
      {"ids that are not unsigned numbers and names that are only a note are skipped",
       "Audio\n ├─ Sinks:\n │      -3. Minus\n │      abc. Letters\n │      33. [vol: 0.50]\n"
       " │      34 no dot\n │      +35. Plus\n │      4294967296. Too big\n",
       {{entry("Plus", 35)}, {}}},
      {"of two brackets the text before the last stays, trimmed",
       "Audio\n ├─ Sinks:\n │      36. Dock [USB]  [vol: 0.30]\n",
       {{entry("Dock [USB]", 36)}, {}}},
      {"an indented header closes the section, a line of box characters does not",
       "Audio\n ├─ Sinks:\n │      30. Stereo\n │  \n ─┼─\n │      31. Mono\n ├─ Sink endpoints:\n"
       " │      37. Endpoint\n",
       {{entry("Stereo", 30), entry("Mono", 31)}, {}}},
      {"the Video block adds nothing",
       "Audio\n ├─ Sinks:\n │  *   30. Stereo\n\nVideo\n ├─ Sinks:\n │      40. Screen\n ├─ Sources:\n"
       " │  *   41. Camera\n",
       {{entry("Stereo", 30, true)}, {}}},
      {"carriage returns are dropped",
       "Audio\r\n ├─ Sinks:\r\n │  *   30. Stereo\r\n",
       {{entry("Stereo", 30, true)}, {}}},
      {"an unindented line closes the section",
       "Audio\n ├─ Sinks:\n │      30. Stereo\nSettings\n    31. Named\n",
       {{entry("Stereo", 30)}, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_wpctl_status(c.listing), c.lists) << c.name;
  }
}

TEST(WpctlStatus, ReadsTheSimulatedToolsListing) {
  // Must stand before the read, which then runs the simulated tool on the sandbox's own device.
  kavo_test::XdgSandbox sandbox;
  const auto lists = read_wpctl_device_lists();
  ASSERT_EQ(lists.outputs.size(), 2U);
  EXPECT_EQ(lists.outputs[0], entry("Built-in Audio Analog Stereo", 48, true));
  EXPECT_EQ(lists.outputs[1], entry("Wireless Headphones", 57));
  ASSERT_EQ(lists.inputs.size(), 2U);
  EXPECT_TRUE(lists.inputs[0].is_default);
}

TEST(WpctlVolume, ReadsTheFirstLinesNumber) {
  // Only the first line counts, so 1.00 wins over a later 0.10. A number above 1 is cut to 1, so
  // 1.70 gives 1.0, and a mute note does not alter the level. Text without a usable number, "nan"
  // included, gives 0.75.
  const std::vector<std::pair<std::string, float>> cases = {
      {"Volume: 0.40 [MUTED]\n", 0.40F},
      {"Volume: 1.00\nVolume: 0.10\n", 1.0F},
      {"Volume: 1.70\n", 1.0F},
      {"Volume: +0.25", 0.25F},
      {"Volume 0.40\n", 0.75F},
      {"Volume:\n", 0.75F},
      {"Volume: loud\n", 0.75F},
      {"Volume: nan\n", 0.75F},
      {"", 0.75F},
  };
  for (const auto& [text, level] : cases) {
    EXPECT_FLOAT_EQ(parse_wpctl_volume(text), level) << text;
  }
}

TEST(WpctlLevel, HasExactlyTwoDecimals) {
  // Percent goes in and a fraction comes out: 45.6 becomes 0.456 and is rounded to "0.46". Values
  // outside 0 to 100 are held to the ends, so 130 gives "1.00" and -5 gives "0.00".
  const std::vector<std::pair<float, std::string>> cases = {
      {45.6F, "0.46"}, {100.0F, "1.00"}, {130.0F, "1.00"}, {-5.0F, "0.00"}, {30.0F, "0.30"}};
  for (const auto& [percent, text] : cases) {
    EXPECT_EQ(wpctl_level_text(percent), text) << percent;
  }
}

TEST(WpctlSetters, SendTheLevelAndCleanTheErrorOutput) {
  kavo_test::XdgSandbox sandbox;
  ASSERT_TRUE(wpctl_set_input_volume(45.6F));
  auto device = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
  // Checks the effect on the device, while the command log below checks the exact call, so a wrong
  // target and a wrong level can be told apart.
  EXPECT_EQ(device["audio"]["sources"][0]["volume"], 0.46);
  EXPECT_EQ(Json::parse(kavo_test::read_file(kavo_test::command_log_file(sandbox))).back(),
            (Json{{"program", "wpctl"}, {"args", {"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.46"}}}));

  // No node has this id, so the tool fails and its own error text becomes the setter's error.
  auto unknown = wpctl_set_default(999);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Node '999' not found");

  // 600 characters with a tab, a line feed and two other control characters
  // among them: those two go and do not count.
  std::string noisy = std::string(100, 'a') + "\t" + std::string(100, 'b') + "\x01\x7f" + "\n" + std::string(396, 'c');
  // Guards the sum 100 + 1 + 100 + 2 + 1 + 396, on which the expected length below rests.
  ASSERT_EQ(noisy.size(), 600U);
  // Added to the device state read above and written back whole, so the next run of set-volume
  // fails with this text.
  device["faults"]["wpctl.set-volume"] = noisy;
  kavo_test::write_device(sandbox, device.dump());
  auto failed = wpctl_set_input_volume(10.0F);
  ASSERT_FALSE(failed);
  // The two control characters are removed first, leaving 598, and the rest is cut to 512: 100 + 1
  // + 100 + 1 + 310. Cutting first would leave only 308 of the last letter.
  const std::string expected = std::string(100, 'a') + "\t" + std::string(100, 'b') + "\n" + std::string(310, 'c');
  EXPECT_EQ(failed.error(), expected);
}

TEST(WpctlSetters, ARunThatCannotStartNamesTheTool) {
  kavo_test::XdgSandbox sandbox;
  // Points the tool lookup at a path that does not exist, so the run fails before wpctl can print
  // an error of its own.
  kavo_test::ScopedEnv missing("KAVO_SIM_TOOLS", std::string("/nonexistent/kavo-sim-tools"));
  auto failed = wpctl_set_default(48);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("wpctl control failed: ")) << failed.error();
  // Unlike the setters, the readers report no error: the level falls back to a fixed value and the
  // lists come back empty.
  EXPECT_FLOAT_EQ(read_wpctl_input_level(), fallback_input_level);
  EXPECT_EQ(read_wpctl_device_lists(), AudioDeviceLists{});
}

} // namespace
} // namespace settings::panes
