// The Sound pane's construction and sync: the fallbacks of every read, a
// page that changes nothing as it opens, the topology poll, the seed, and
// what the pane leaves alone while no audio operation runs.

#include "audio_fixture.hpp"

#include "operations/display_operation.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/widget_tree.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using testing::AttachedPane;
using testing::AudioDevice;
using testing::Json;
using testing::sync_after_read;

// The entry marked default, if any.
const AudioDeviceEntry* default_entry(const std::vector<AudioDeviceEntry>& entries) {
  // The result points into the caller's vector, so it holds only while that vector lives
  // unchanged. The first match wins, and an empty list gives nullptr.
  auto found = std::ranges::find(entries, true, &AudioDeviceEntry::is_default);
  return found == entries.end() ? nullptr : &*found;
}

TEST(AudioPaneConstruction, EveryReadFallsBack) {
  struct Case {
    std::string name;
    std::vector<std::string> faults;
    // The three values below are what the page must show: the device's own where the read answers,
    // the fallback where it fails.
    float volume;
    bool muted;
    float input_volume;
  };
  // The first case shows the device's values. With the output state unreadable, volume and mute
  // fall back together to 0.5 and unmuted, while the input level still reads 0.4. With only the
  // wpctl read failing, the input level falls back to 0.75 and the output keeps 0.65 and muted.
  const std::vector<Case> cases = {
      {"everything answers", {}, 0.65F, true, 0.4F},
      {"the output's state cannot be read", {"audio.get_volume_state"}, 0.5F, false, 0.4F},
      {"wpctl cannot read the input level", {"wpctl.get-volume"}, 0.65F, true, 0.75F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDevice device;
    // Both values differ from their fallbacks (false and 0.75), so a read that works cannot be
    // mistaken for one that fell back.
    device.edit_audio([](Json& a) {
      a["sinks"][0]["muted"] = true;
      a["sources"][0]["volume"] = 0.4;
    });
    // The faults must be in the device file before the pane reads it.
    for (const auto& fault : c.faults) {
      device.fault(fault, "Connection refused");
    }
    AudioPane pane;
    kavo_ui::StateDocument document;
    sync_after_read(pane, document, kavo_ui::Instant{1000, 0});
    EXPECT_FLOAT_EQ(static_cast<float>(*read_state_number(document, kavo_ui::ObjId::root(), "audio.volume")), c.volume);
    EXPECT_EQ(state_bool_at(document, "audio.muted"), c.muted);
    EXPECT_FLOAT_EQ(static_cast<float>(*read_state_number(document, kavo_ui::ObjId::root(), "audio.input_volume")),
                    c.input_volume);
    const auto texts = kavo_test::page_texts(*pane.fresh_page());
    EXPECT_TRUE(kavo_test::shows(texts, "Balance") && kavo_test::shows(texts, "Mono audio"))
        << "the session offers balance and mono";
    EXPECT_EQ(state_text_at(document, "audio.output_device"), "Built-in Audio Analog Stereo");
  }
}

// The stored choice of a device is not carried to the device by a page
// that opens: the page shows the graph as it is.
TEST(AudioPaneConstruction, OpeningThePageChangesNothingOnTheDevice) {
  AudioDevice device;
  SettingsPrefs prefs;
  prefs.audio.output_device = "Wireless Headphones";
  prefs.audio.input_device = "HD Pro Webcam C920 Analog Stereo";
  // Past the end of the range on purpose: the page shows it as 1.0 below.
  prefs.audio.balance = 1.7F;
  ASSERT_TRUE(prefs.save());
  // Taken after the save and before the pane exists, so the comparison covers its construction and
  // both syncs.
  const Json before = device.audio();
  AudioPane pane;
  kavo_ui::StateDocument document;
  sync_after_read(pane, document, kavo_ui::Instant{1000, 0});
  EXPECT_EQ(device.audio(), before);
  ASSERT_NE(default_entry(pane.device_lists().outputs), nullptr);
  // 48 and 50 are the graph's own defaults, although the stored names ask for other devices.
  EXPECT_EQ(default_entry(pane.device_lists().outputs)->id, 48U);
  ASSERT_NE(default_entry(pane.device_lists().inputs), nullptr);
  EXPECT_EQ(default_entry(pane.device_lists().inputs)->id, 50U);
  EXPECT_EQ(state_text_at(document, "audio.output_device"), "Built-in Audio Analog Stereo");
  EXPECT_EQ(state_text_at(document, "audio.input_device"), "Built-in Audio Analog Stereo");
  EXPECT_EQ(read_state_number(document, kavo_ui::ObjId::root(), "audio.balance"), 1.0);
}

TEST(AudioPaneSync, AGraphWithoutNodesShowsTheToolsListUntilAPollSeesNodes) {
  AudioDevice device;
  device.fault("audio.enumerate", "Connection refused");
  AttachedPane attached;
  attached.open();
  ASSERT_EQ(attached.pane.device_lists().outputs.size(), 2U);
  EXPECT_EQ(attached.pane.device_lists().outputs[1].name, "Wireless Headphones");

  // Mending the graph and removing the second sink in one edit makes the source visible: two
  // outputs mean the old list, one means a poll has read the graph.
  device.edit([](Json& d) {
    d["faults"] = Json::object();
    d["audio"]["sinks"].erase(1);
  });
  // open() leaves the clock alone, so 1499 ms is just short of the interval and the next 1 ms
  // reaches exactly 1500, where the poll is due.
  attached.advance(std::chrono::milliseconds(1499));
  attached.sync();
  EXPECT_EQ(attached.pane.device_lists().outputs.size(), 2U) << "no poll before 1.5 seconds";
  attached.advance(std::chrono::milliseconds(1));
  attached.sync();
  ASSERT_EQ(attached.pane.device_lists().outputs.size(), 1U);
  EXPECT_EQ(attached.pane.device_lists().outputs[0], (AudioDeviceEntry{"Built-in Audio Analog Stereo", 48, true}));
}

TEST(AudioPaneSync, APollKeepsTheGraphWhileTheTopologyHolds) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  // A new description adds or removes no node. The clock moves 2 seconds, past the poll interval,
  // so the old name stays although a poll was due.
  device.edit_audio([](Json& a) { a["sinks"][0]["description"] = "Renamed elsewhere"; });
  attached.advance(std::chrono::seconds(2));
  attached.sync();
  EXPECT_EQ(attached.pane.device_lists().outputs[0].name, "Built-in Audio Analog Stereo");

  // The added stream makes the poll take the whole graph again, which also brings in the earlier
  // rename.
  device.edit_audio([](Json& a) { a["playback_streams"].push_back({{"id", 93}, {"name", "Music"}}); });
  attached.advance(std::chrono::seconds(2));
  attached.sync();
  EXPECT_EQ(attached.pane.device_lists().outputs[0].name, "Renamed elsewhere") << "a new stream is a new topology";
}

TEST(AudioPaneSync, TheFirstSyncSeedsTheControls) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  // The level passes through a 32-bit float: 0.65F widened to double is about 0.64999998, so an
  // exact comparison with 0.65 would fail. 0.5 and 0.75 below are exact in both types.
  EXPECT_EQ(attached.number("audio.volume"), static_cast<double>(0.65F));
  EXPECT_EQ(attached.flag("audio.muted"), false);
  EXPECT_EQ(attached.number("audio.balance"), 0.5);
  EXPECT_EQ(attached.flag("audio.mono"), false);
  EXPECT_EQ(attached.number("audio.input_volume"), 0.75);
  // A missing key reads as nullopt, which is not equal to false, so the seed must really have
  // written these.
  for (auto key : {"audio.advanced", "audio.test.left", "audio.test.right", "audio.mic_test"}) {
    EXPECT_EQ(attached.flag(key), false) << key;
  }
  EXPECT_EQ(attached.text("audio.output_device"), "Built-in Audio Analog Stereo");
  EXPECT_EQ(attached.text("audio.input_device"), "Built-in Audio Analog Stereo");
  EXPECT_EQ(attached.text("audio.device.40.profile"), "Analog Stereo Duplex");
}

TEST(AudioPaneSync, AnEditWhileNoAudioOperationRunsWaitsInTheDocument) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  (void)attached.pane.own_document().put(kavo_ui::ObjId::root(), "audio.volume", kavo_ui::ScalarValue::f64(0.2));
  const std::string mono = testing::text_of(audio_operation::SetMono{true});
  // One pane goes through all three statuses in turn, so the same edit has to outlast three syncs.
  for (const auto& status : {OperationStatus::idle(),
                             OperationStatus::running("settings.display-operation:{}"),
                             OperationStatus::succeeded(mono, "done")}) {
    // No sync comes between the two publishes, so the pane meets the mono operation only once it
    // has ended.
    if (status.tag() == OperationStatus::Tag::succeeded) {
      // An audio operation that has already ended.
      attached.status.publish(OperationStatus::running(mono));
    }
    attached.status.publish(status);
    attached.sync();
    // The edit is neither sent to the device, which stays at 0.65, nor overwritten from it, and
    // the status is left as published.
    EXPECT_EQ(attached.number("audio.volume"), 0.2);
    EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.65);
    EXPECT_EQ(attached.status.snapshot(), status);
  }
}

} // namespace
} // namespace settings::panes
