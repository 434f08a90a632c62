#include <media/audio.hpp>

#include <logging/log.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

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
  EXPECT_EQ(graph.sinks,
            (std::vector<AudioNode>{{"speakers", "Speakers", {}, 2, 48, 48, true},
                                    // Without a description a node is shown by its server name.
                                    {"hdmi", "hdmi", "LPCM", 6, 52, 7, false}}));
  EXPECT_EQ(graph.sources, (std::vector<AudioNode>{{"mic", "Microphone", {}, 2, 50, 50, false}}));
  EXPECT_EQ(graph.playback_streams, (std::vector<AudioStream>{{"Player", {}, 52, 1.0F, 91, true, false}}));
  EXPECT_EQ(graph.recording_streams, (std::vector<AudioStream>{{"Recorder", {}, {}, {}, 95, false, true}}));
  EXPECT_EQ(graph.cards,
            (std::vector<AudioCard>{{"card", {{"off", "Off", 0, true}, {"duplex", "duplex", 1, false}}, 1, 40}}));

  ASSERT_NE(graph.sink_by_id(52), nullptr);
  EXPECT_EQ(graph.sink_by_id(52)->name, "hdmi");
  EXPECT_EQ(graph.sink_by_id(50), nullptr) << "a source is not a sink";
  EXPECT_EQ(graph.source_by_id(50), &graph.sources[0]);
  EXPECT_EQ(graph.default_sink(), &graph.sinks[0]);
  EXPECT_EQ(graph.default_source(), nullptr);
}

TEST(AudioGraph, AServerThatCannotBeAskedGivesAnEmptyGraph) {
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
    EXPECT_EQ(capture.with_message("could not enumerate the audio graph").size(), 1U);
  }
}

TEST(AudioGraph, TheBuiltInLaptopHasTwoOutputsTwoInputsAndAStream) {
  kavo_test::XdgSandbox sandbox;
  const AudioGraph graph = enumerate();
  EXPECT_EQ(graph.sinks.size(), 2U);
  EXPECT_EQ(graph.sources.size(), 2U);
  EXPECT_FALSE(graph.playback_streams.empty());
  EXPECT_NE(graph.default_sink(), nullptr);
  EXPECT_NE(graph.default_source(), nullptr);
}
