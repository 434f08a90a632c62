/*
 * Checks the audio calls against a simulated device with two outputs. Reads and changes must reach
 * the default output and leave the other alone, which is verified in the stored document as well
 * as through the calls. When a call fails it must report the expected text, and the device file
 * must stay the same byte for byte.
 */
#include <os_actions/audio.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

namespace {

namespace audio = os_actions::audio;
using sim::Json;

// The default output is the second entry, so code that simply took the first one would fail the
// checks.
Json two_sinks() {
  return Json{
      {"audio",
       {{"sinks",
         {{{"id", 1}, {"description", "Speakers"}, {"volume", 0.4}},
          {{"id", 2}, {"description", "Headphones"}, {"is_default", true}, {"volume", 0.7}, {"muted", true}}}}}}};
}

// Success gives an empty text, so comparing with an expected error also catches a call that should
// have failed and did not.
template <class T> std::string error_of(const std::expected<T, std::string>& result) {
  return result ? std::string() : result.error();
}

Json sinks_of(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["audio"]["sinks"];
}

TEST(OsActionsAudio, ReadsAndChangesOnlyTheDefaultOutput) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, two_sinks().dump());
  auto state = audio::get_volume_state();
  ASSERT_TRUE(state);
  EXPECT_FLOAT_EQ(state->volume, 0.7F);
  EXPECT_TRUE(state->muted);

  // Callers pass a percentage while the document stores a level from 0 to 1. The last call passes
  // 140, which is held to 100 and stored as 1.0, replacing what 46 had stored.
  ASSERT_TRUE(audio::set_volume(46.0F));
  ASSERT_TRUE(audio::set_mute(false));
  ASSERT_TRUE(audio::set_volume(140.0F)) << "a level past the top is taken as the top";
  auto sinks = sinks_of(sandbox);
  EXPECT_EQ(sinks[0]["volume"], 0.4);
  EXPECT_EQ(sinks[1]["volume"], 1.0);
  EXPECT_EQ(sinks[1]["muted"], false);
}

TEST(OsActionsAudio, FailuresLeaveTheDeviceAsItWas) {
  struct Case {
    std::string name;
    Json document;
    std::string error;
  };
  Json faulted = two_sinks();
  faulted["faults"] = {{"audio.set_volume", "Connection refused"},
                       {"audio.set_mute", "Connection refused"},
                       {"audio.get_volume_state", "Connection refused"}};
  Json no_default = two_sinks();
  // Both outputs are still listed here; only the default mark is gone, and that alone must make
  // the calls fail.
  no_default["audio"]["sinks"][1]["is_default"] = false;
  const std::vector<Case> cases = {
      {"scripted failure", faulted, "Connection refused"},
      {"no default output", no_default, "no default audio output device"},
      {"service down", Json{{"audio", {{"available", false}}}}, "the audio service is not available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    const std::string before = kavo_test::read_file(kavo_test::device_file(sandbox));
    EXPECT_EQ(error_of(audio::get_volume_state()), c.error);
    EXPECT_EQ(error_of(audio::set_volume(10.0F)), c.error);
    EXPECT_EQ(error_of(audio::set_mute(true)), c.error);
    EXPECT_EQ(kavo_test::read_file(kavo_test::device_file(sandbox)), before);
  }
}

} // namespace
