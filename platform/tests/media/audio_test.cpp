/*
 * Checks the audio graph read from a simulated device and the calls that change it. A test writes
 * a device document into a sandbox, or leaves the built-in one in place, then enumerates a graph,
 * which is a snapshot. Control calls act on the device and not on a graph already read, so their
 * effect is checked by enumerating again. Failures are scripted through the document's faults
 * section, keyed by operation name.
 */
#include <media/audio.hpp>

#include <logging/log.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace media::audio;
using sim::Json;

TEST(AudioGraph, EnumeratesNodesStreamsAndCards) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(
      sandbox,
      Json{{"audio",
            {{"sinks",
              {{{"id", 48}, {"name", "speakers"}, {"description", "Speakers"}, {"is_default", true}},
               {{"id", 52}, {"name", "hdmi"}, {"route_target", 7}, {"channels", 6}, {"codec", "LPCM"}}}},
             {"sources", {{{"id", 50}, {"name", "mic"}, {"description", "Microphone"}}}},
             {"playback_streams", {{{"id", 91}, {"name", "Player"}, {"target", 52}, {"volume", 1.5}}}},
             {"recording_streams", {{{"id", 95}, {"name", "Recorder"}, {"muted", true}}}},
             {"cards",
              {{{"id", 40},
                {"name", "card"},
                {"active_profile", 1},
                {"profiles",
                 {{{"index", 0}, {"name", "off"}, {"label", "Off"}},
                  {{"index", 1}, {"name", "duplex"}, {"available", false}}}}}}}}}}
          .dump());
  const AudioGraph graph = enumerate();
  // Speakers leaves out channels and route_target and gets 2 channels and its own id, 48, as route
  // target. The hdmi sink states both, so its id 52 and route target 7 differ.
  EXPECT_EQ(graph.sinks,
            (std::vector<AudioNode>{{"speakers", "Speakers", {}, 2, 48, 48, true},
                                    // Without a description a node is shown by its server name.
                                    {"hdmi", "hdmi", "LPCM", 6, 52, 7, false}}));
  EXPECT_EQ(graph.sources, (std::vector<AudioNode>{{"mic", "Microphone", {}, 2, 50, 50, false}}));
  // The stored volume of 1.5 is brought down to 1.0.
  EXPECT_EQ(graph.playback_streams, (std::vector<AudioStream>{{"Player", {}, 52, 1.0F, 91, true, false}}));
  // No target or volume was given, and both stay empty instead of taking a default.
  EXPECT_EQ(graph.recording_streams, (std::vector<AudioStream>{{"Recorder", {}, {}, {}, 95, false, true}}));
  // A profile without a label shows its name, and one that says nothing about availability counts
  // as available.
  EXPECT_EQ(graph.cards,
            (std::vector<AudioCard>{{"card", {{"off", "Off", 0, true}, {"duplex", "duplex", 1, false}}, 1, 40}}));

  ASSERT_NE(graph.sink_by_id(52), nullptr);
  EXPECT_EQ(graph.sink_by_id(52)->name, "hdmi");
  EXPECT_EQ(graph.sink_by_id(50), nullptr) << "a source is not a sink";
  // Lookups return pointers into the graph's own lists, so they last only as long as the graph and
  // its lists stay unchanged.
  EXPECT_EQ(graph.source_by_id(50), &graph.sources[0]);
  EXPECT_EQ(graph.default_sink(), &graph.sinks[0]);
  // The one source is not marked default, and the lookup returns null instead of picking it.
  EXPECT_EQ(graph.default_source(), nullptr);
}

TEST(AudioGraph, AServerThatCannotBeAskedGivesAnEmptyGraph) {
  // Three ways to fail: a scripted fault, a server marked unavailable, and a card profile without
  // an index. The first and third also list a sink, which shows that a failure discards everything
  // and never yields a partial graph.
  const std::vector<Json> documents = {
      {{"audio", {{"sinks", {{{"id", 1}}}}}}, {"faults", {{"audio.enumerate", "Connection refused"}}}},
      {{"audio", {{"available", false}}}},
      {{"audio", {{"sinks", {{{"id", 1}}}}, {"cards", {{{"id", 2}, {"profiles", {{{"name", "no index"}}}}}}}}}},
  };
  for (const auto& document : documents) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, document.dump());
    logging::Capture capture;
    EXPECT_EQ(enumerate(), AudioGraph{}) << document.dump();
    // An empty graph alone looks like a device without audio, so the warning, logged once per
    // attempt, is what tells the two apart.
    EXPECT_EQ(capture.with_message("could not enumerate the audio graph").size(), 1U);
  }
}

TEST(AudioGraph, TheBuiltInLaptopHasTwoOutputsTwoInputsAndAStream) {
  // No device file is written, so the built-in device answers.
  kavo_test::XdgSandbox sandbox;
  const AudioGraph graph = enumerate();
  EXPECT_EQ(graph.sinks.size(), 2U);
  EXPECT_EQ(graph.sources.size(), 2U);
  EXPECT_FALSE(graph.playback_streams.empty());
  EXPECT_NE(graph.default_sink(), nullptr);
  EXPECT_NE(graph.default_source(), nullptr);
}

TEST(AudioGraph, TopologySignatureFollowsWhatComesAndGoes) {
  AudioGraph base;
  base.sinks = {{"a", "A", {}, 2, 1, 1, true}};
  base.sources = {{"m", "M", {}, 2, 2, 2, true}};
  base.playback_streams = {{"Player", {}, {}, 0.5F, 10, true, false}};
  base.cards = {{"card", {}, 0, 40}};

  // Default flag, description, volume and active profile all change while the ids and lists stay
  // the same, so the signature must not move.
  AudioGraph changed_values = base;
  changed_values.sinks[0].is_default = false;
  changed_values.sinks[0].description = "Renamed";
  changed_values.playback_streams[0].volume = 0.9F;
  changed_values.cards[0].active_profile = 3;
  EXPECT_EQ(changed_values.topology_signature(), base.topology_signature());

  struct Case {
    std::string name;
    std::function<void(AudioGraph&)> change;
  };
  // Every case adds, removes or moves an entry. In the last one the ids 1 and 2 are both still
  // present, but each in the other list, so the signature must also depend on which list holds a
  // node.
  const std::vector<Case> cases = {
      {"a sink comes",
       [](AudioGraph& g) {
         g.sinks.push_back({"b", "B", {}, 2, 3, 3, false});
       }},
      {"a source goes", [](AudioGraph& g) { g.sources.clear(); }},
      {"a stream comes",
       [](AudioGraph& g) {
         g.recording_streams.push_back({"Rec", {}, {}, {}, 11, false, false});
       }},
      {"a stream goes", [](AudioGraph& g) { g.playback_streams.clear(); }},
      {"a card goes", [](AudioGraph& g) { g.cards.clear(); }},
      {"a node moves between lists", [](AudioGraph& g) { std::swap(g.sinks, g.sources); }},
  };
  for (const auto& c : cases) {
    // Each change starts from a fresh copy, so the cases do not build on one another.
    AudioGraph graph = base;
    c.change(graph);
    EXPECT_NE(graph.topology_signature(), base.topology_signature()) << c.name;
  }
}

TEST(AudioGraph, DefaultsAndCapabilitiesComeFromTheDevice) {
  kavo_test::XdgSandbox sandbox;
  const AudioGraph graph = RealEnumerator().enumerate();
  ASSERT_EQ(graph.sinks.size(), 2U);
  EXPECT_TRUE(graph.sinks[1].codec.has_value());
  EXPECT_EQ(RealAudioRuntime().capabilities(), (AudioCapabilities{true, true, true, true}));

  const RealGraphControl control;
  ASSERT_TRUE(control.set_default_sink(graph.sinks[1].id));
  ASSERT_TRUE(control.set_default_source(graph.sources[1].id));
  // A source id is refused as an output even though the node exists, and the error names the kind
  // of device that was sought.
  EXPECT_EQ(control.set_default_sink(graph.sources[0].id),
            ControlResult(std::unexpected("no audio output device has the id " + std::to_string(graph.sources[0].id))));
  const AudioGraph after = enumerate();
  EXPECT_EQ(after.default_sink(), &after.sinks[1]);
  EXPECT_EQ(after.default_source(), &after.sources[1]);
  // Choosing a new default must clear the flag on the old one, leaving exactly one.
  EXPECT_EQ(std::ranges::count_if(after.sinks, &AudioNode::is_default), 1);
}

TEST(AudioGraph, ControlAndCapabilityFailures) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(
      sandbox,
      Json{{"audio", {{"sinks", {{{"id", 1}}}}, {"capabilities", {{"balance", true}}}}},
           {"faults", {{"audio.set_default_sink", "Access denied"}, {"audio.capabilities", "Connection refused"}}}}
          .dump());
  // Sink 1 exists, so the refusal can only come from the fault.
  EXPECT_EQ(RealGraphControl().set_default_sink(1), ControlResult(std::unexpected("Access denied")));
  // The document grants balance, yet the fault wins and every capability falls back to its
  // default.
  EXPECT_EQ(RealAudioRuntime().capabilities(), AudioCapabilities{}) << "nothing is offered when it cannot be asked";
}

TEST(AudioGraph, StreamsAreRoutedLeveledAndMutedAndCardsSwitchProfiles) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(
      sandbox,
      Json{{"audio",
            {{"sinks", {{{"id", 48}}, {{"id", 57}, {"route_target", 7}}}},
             {"sources", {{{"id", 50}}}},
             {"playback_streams", {{{"id", 91}, {"name", "Player"}}}},
             {"recording_streams", {{{"id", 95}, {"target", 50}}}},
             {"cards",
              {{{"id", 40},
                {"active_profile", 1},
                {"profiles", {{{"index", 0}}, {{"index", 1}}, {{"index", 2}, {"available", false}}}}}}}}}}
          .dump());
  const RealGraphControl control;
  // A device is named by its route target, which need not be its id.
  ASSERT_TRUE(control.route_stream(91, 7));
  ASSERT_TRUE(control.set_node_volume(91, 0.4F));
  ASSERT_TRUE(control.set_node_mute(91, true));
  // Recording streams share the volume call with playback streams, and 1.7 is limited to 1.0, as
  // seen below.
  ASSERT_TRUE(control.set_node_volume(95, 1.7F));
  ASSERT_TRUE(control.unroute_stream(95));
  ASSERT_TRUE(control.set_device_profile(40, 0));
  AudioGraph graph = enumerate();
  // Routing was asked for with route target 7, but the stream records the id of the matching sink,
  // 57.
  EXPECT_EQ(graph.playback_streams, (std::vector<AudioStream>{{"Player", {}, 57, 0.4F, 91, true, true}}));
  // Unrouting cleared the target of 50 that the document had set.
  EXPECT_EQ(graph.recording_streams, (std::vector<AudioStream>{{"", {}, {}, 1.0F, 95, false, false}}));
  EXPECT_EQ(graph.cards[0].active_profile, 0U);
  EXPECT_EQ(graph.playback_streams[0].label(), "Player");
  // A stream without a name is labelled by its id.
  EXPECT_EQ(graph.recording_streams[0].label(), "Audio stream 95");

  struct Case {
    std::string name;
    ControlResult result;
    std::string error;
  };
  // The calls run while this list is being built, after the graph above was read, so the final
  // comparison covers them all. Stream 95 records, so its target is sought among inputs and output
  // 48 is not found. Sink 57 answers only to its route target 7, so asking for 57 fails. Profile 2
  // exists but is unavailable and gives the same message as the absent profile 9.
  const std::vector<Case> refused = {
      {"an unknown stream", control.route_stream(99, 48), "no audio stream has the id 99"},
      {"a recording stream to an output",
       control.route_stream(95, 48),
       "no audio input device has the route target 48"},
      {"a node's id hidden by its route target",
       control.route_stream(91, 57),
       "no audio output device has the route target 57"},
      {"unrouting an unknown stream", control.unroute_stream(99), "no audio stream has the id 99"},
      {"the volume of an unknown node", control.set_node_volume(99, 0.5F), "no audio node has the id 99"},
      {"a volume that is not a number", control.set_node_volume(91, std::nanf("")), "the volume is not a number"},
      {"an unknown card", control.set_device_profile(41, 0), "no audio card has the id 41"},
      {"an unavailable profile", control.set_device_profile(40, 2), "the audio card 40 has no available profile 2"},
      {"a profile the card lacks", control.set_device_profile(40, 9), "the audio card 40 has no available profile 9"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(c.result, ControlResult(std::unexpected(c.error))) << c.name;
  }
  EXPECT_EQ(enumerate(), graph) << "a refused call changes nothing";
}

TEST(AudioGraph, EachControlCallFailsThroughItsFault) {
  // Each entry pairs a fault name with the call it must stop.
  const std::vector<std::pair<std::string, std::function<ControlResult(const GraphControl&)>>> calls = {
      {"audio.route_stream", [](const GraphControl& c) { return c.route_stream(91, 57); }},
      {"audio.unroute_stream", [](const GraphControl& c) { return c.unroute_stream(91); }},
      {"audio.set_node_volume", [](const GraphControl& c) { return c.set_node_volume(91, 0.5F); }},
      {"audio.set_node_mute", [](const GraphControl& c) { return c.set_node_mute(91, true); }},
      {"audio.set_device_profile", [](const GraphControl& c) { return c.set_device_profile(40, 0); }},
  };
  for (const auto& [fault, call] : calls) {
    kavo_test::XdgSandbox sandbox;
    // The full default document is kept and only its faults are replaced, with a fresh sandbox for
    // each call, so just one operation is set to fail at a time.
    Json document = sim::default_document();
    document["faults"] = {{fault, "Connection refused"}};
    kavo_test::write_device(sandbox, document.dump());
    // The fault's text must reach the caller unchanged, with nothing added about the stream or
    // card.
    EXPECT_EQ(call(RealGraphControl()), ControlResult(std::unexpected("Connection refused"))) << fault;
  }
}
