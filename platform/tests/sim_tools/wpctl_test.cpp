/*
 * Checks the simulated wpctl against a small audio section with two sinks and one source. Commands
 * go through the wpctl helper into an in-memory store, and the audio helper reads the section
 * back. Text output is compared exactly where callers would parse it, and changes are confirmed in
 * the stored JSON as well as by later queries.
 */
#include <sim_tools/tools.hpp>

#include <gtest/gtest.h>

using sim::Json;

namespace {

// The second sink has no is_default key and the other nodes have no muted key, so the tests also
// cover absent flags, which must count as false.
Json fixture() {
  return {
      {"audio",
       {{"sinks",
         {{{"id", 30}, {"description", "Test Stereo Sink"}, {"is_default", true}, {"volume", 1.0}},
          {{"id", 31}, {"description", "Test Mono Sink"}, {"channels", 1}, {"volume", 0.5}, {"muted", true}}}},
        {"sources", {{{"id", 32}, {"description", "Test Source"}, {"is_default", true}, {"volume", 0.75}}}},
        {"playback_streams", {{{"id", 40}, {"name", "Player"}}}},
        {"cards", Json::array()}}},
      {"faults", Json::object()},
  };
}

sim::tools::Outcome wpctl(sim::DeviceStore& device, std::vector<std::string> args) {
  return sim::tools::run("wpctl", std::move(args), "", device);
}

Json audio(sim::DeviceStore& device) {
  return device.read("audio", "test").value();
}

} // namespace

TEST(SimWpctl, StatusDrawsTheAudioBlockLikeTheRealTool) {
  auto device = sim::DeviceStore::in_memory(fixture());
  auto outcome = wpctl(*device, {"status"});
  ASSERT_EQ(outcome.status, 0);
  const std::string& out = outcome.out;
  EXPECT_TRUE(out.starts_with("PipeWire"));
  // Each fragment pins the tree characters, the star of the default node and the padding that
  // lines up the volumes. Volumes have two decimals, so 1.0 becomes 1.00, and a muted node adds
  // MUTED inside the brackets. The leading newlines make sure that a match starts at a line's
  // beginning.
  for (const std::string line : {"\nAudio\n",
                                 "\n ├─ Sinks:\n │  *   30. Test Stereo Sink                    [vol: 1.00]\n",
                                 "\n │      31. Test Mono Sink                      [vol: 0.50 MUTED]\n",
                                 "\n ├─ Sources:\n │  *   32. Test Source                         [vol: 0.75]\n",
                                 "\nVideo\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
  }
  EXPECT_LT(out.find("\nAudio\n"), out.find(" ├─ Sinks:")) << "the Audio block comes first";
}

TEST(SimWpctl, VolumesAndDefaults) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // The rows run in order on one device, and later ones depend on earlier ones. The source reads
  // 0.75, is set to 0.46 and then reads 0.46. After set-default 31 the sink alias leads to node
  // 31, so it reports 0.50 and muted. A bad volume gives status 1, an unknown or non-numeric node
  // gives 3.
  const std::vector<Case> cases = {
      {{"get-volume", "@DEFAULT_AUDIO_SOURCE@"}, 0, "Volume: 0.75\n", ""},
      {{"get-volume", "31"}, 0, "Volume: 0.50 [MUTED]\n", ""},
      {{"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.46"}, 0, "", ""},
      {{"get-volume", "@DEFAULT_AUDIO_SOURCE@"}, 0, "Volume: 0.46\n", ""},
      {{"set-volume", "@DEFAULT_AUDIO_SOURCE@", "loud"}, 1, "", "Invalid volume: loud\n"},
      {{"set-default", "31"}, 0, "", ""},
      {{"get-volume", "@DEFAULT_AUDIO_SINK@"}, 0, "Volume: 0.50 [MUTED]\n", ""},
      {{"set-default", "99"}, 3, "", "Node '99' not found\n"},
      {{"set-default", "abc"}, 3, "", "Node 'abc' not found\n"},
      {{"set-default"},
       sim::tools::not_answered_status,
       "",
       "wpctl: the simulated device does not answer \"wpctl set-default\"\n"},
  };
  auto device = sim::DeviceStore::in_memory(fixture());
  for (const auto& c : cases) {
    auto outcome = wpctl(*device, c.args);
    EXPECT_EQ(outcome.status, c.status) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(outcome.out, c.out) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(outcome.err, c.err) << c.args[0] << " " << c.args.back();
  }
  // The failed set-default rows came after the switch to 31, so these checks also show that they
  // did not clear the default. Moving it must take the flag from sink 30 too, or two sinks would
  // be marked.
  auto section = audio(*device);
  EXPECT_EQ(section["sinks"][0]["is_default"], false);
  EXPECT_EQ(section["sinks"][1]["is_default"], true);
  EXPECT_EQ(section["sources"][0]["is_default"], true) << "a sink's switch leaves the sources alone";
  EXPECT_EQ(section["sources"][0]["volume"], 0.46);
}

TEST(SimWpctl, ScriptedFailuresChangeNothing) {
  auto document = fixture();
  document["faults"]["wpctl.set-volume"] = "Connection refused";
  document["faults"]["wpctl.status"] = "Connection refused";
  auto device = sim::DeviceStore::in_memory(document);
  auto failed = wpctl(*device, {"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.2"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Connection refused\n");
  EXPECT_EQ(wpctl(*device, {"status"}).status, 1);
  // The volume must still be 0.75 and not the requested 0.2, so the fault has to be applied before
  // the change is saved.
  EXPECT_EQ(device->document().value(), document);
}
