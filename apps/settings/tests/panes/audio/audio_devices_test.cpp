// The Sound pane's devices, streams and card profiles: each request ends
// with its message and changes the simulated device, streams that appeared
// after the pane opened, devices that share a description, the failures of
// the sound server and wpctl, and the cards of the page.

#include "audio_fixture.hpp"

#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using namespace audio_operation;
using testing::AttachedPane;
using testing::AudioDevice;
using testing::Json;
using testing::text_of;

// Ten requests run one after another on the same device and pane, so each starts from the state
// its predecessors left. The status is checked after each one; the device, the stored settings and
// the pane's lists are checked once at the end.
TEST(AudioDevices, EachRequestEndsWithItsMessageAndChangesTheDevice) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  const struct {
    AudioOperation operation;
    std::string message;
  } cases[] = {
      {SelectOutput{57}, "Audio output device changed."},
      // The device already selected ends the same way.
      {SelectOutput{57}, "Audio output device changed."},
      {SelectInput{61}, "Audio input device changed."},
      {SetStreamVolume{91, 0.4}, "Audio stream volume changed."},
      {SetStreamMuted{91, true}, "Audio stream mute changed."},
      {RouteStream{91, true, 48}, "Audio stream route changed."},
      {RouteStream{91, true, std::nullopt}, "Audio stream route changed."},
      // A route by the device's id is the running operation the handler ends.
      {RoutePlayback{91, 57}, "Audio stream route changed."},
      {SetDeviceProfile{40, 0}, "Audio device profile changed."},
      {SetStreamVolume{91, 0.4}, "Audio stream volume changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text_of(c.operation));
    attached.request(c.operation);
    // Settling lets the request run to its end, so the snapshot below is a result and not a
    // running state.
    attached.settle();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(c.operation), c.message));
  }
  const Json audio = device.audio();
  // Both marks are read: the new default must be set and the old one cleared.
  EXPECT_EQ(audio["sinks"][1]["is_default"], true);
  EXPECT_EQ(audio["sinks"][0]["is_default"], false);
  EXPECT_EQ(audio["sources"][1]["is_default"], true);
  // Outputs and inputs go through the same wpctl command. The input was chosen after the outputs,
  // so its id 61 is the one seen last.
  EXPECT_EQ(device.last_wpctl_args("set-default"), (Json{"set-default", "61"}));
  // The settings keep a device by its description, while the requests name it by its id.
  EXPECT_EQ(device.settings()["audio"]["output_device"], "Wireless Headphones");
  EXPECT_EQ(device.settings()["audio"]["input_device"], "HD Pro Webcam C920 Analog Stereo");
  // The level passes through a float on its way, so it is compared as a float; 0.4 has no exact
  // binary form.
  EXPECT_FLOAT_EQ(audio["playback_streams"][0]["volume"].get<float>(), 0.4F);
  EXPECT_EQ(audio["playback_streams"][0]["muted"], true);
  // Three routes ran on stream 91: to 48, to no fixed target, and to 57. Only the last one is
  // left.
  EXPECT_EQ(audio["playback_streams"][0]["target"], 57);
  EXPECT_EQ(audio["cards"][0]["active_profile"], 0);
  // The default marks follow the switch without a topology change.
  const auto& outputs = attached.pane.device_lists().outputs;
  EXPECT_FALSE(outputs[0].is_default);
  EXPECT_TRUE(outputs[1].is_default);
  EXPECT_TRUE(attached.pane.device_lists().inputs[1].is_default);
}

// The new output's volume and mute are read on a worker after the switch;
// a volume the person sets while that read runs is newer than the read.
TEST(AudioDevices, AnOutputSwitchShowsTheNewOutputsVolumeAndMute) {
  struct Case {
    std::string_view name;
    std::optional<double> set_while_reading;
    double shown_volume;
  };
  const std::vector<Case> cases = {
      {"the new output's own level", std::nullopt, 0.2},
      {"a volume set while the read runs keeps its value", 0.4, 0.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    AudioDevice device;
    // The second output gets a level and a mute state of its own, unlike the 0.65 of the first, so
    // the page shows clearly whose values it took.
    device.edit_audio([](Json& audio) {
      audio["sinks"][1]["volume"] = 0.2;
      audio["sinks"][1]["muted"] = true;
    });
    AttachedPane attached;
    attached.open();
    // The expected number is written as a float and widened, because 0.65F and 0.65 differ as
    // doubles and the pane's value has been a float.
    ASSERT_EQ(attached.number("audio.volume"), static_cast<double>(0.65F));

    attached.request(SelectOutput{57});
    attached.settle();
    // The switch has already succeeded here, although the new levels are not read yet; the request
    // does not wait for them.
    EXPECT_EQ(attached.status.snapshot(),
              OperationStatus::succeeded(text_of(SelectOutput{57}), "Audio output device changed."));
    ASSERT_EQ(attached.held->waiting(), 1U) << "the new output's levels are read on a worker";
    if (c.set_while_reading) {
      // The sync takes in the request but leaves the held read waiting, so the person's 0.4 is set
      // before the read delivers its 0.2.
      attached.request(SetOutputVolume{*c.set_while_reading});
      attached.sync();
    }
    attached.settle();
    EXPECT_NEAR(attached.number("audio.volume").value_or(0.0), c.shown_volume, 1e-6);
    // The mute state comes from the read in both cases. A volume set in the meantime outdates only
    // the volume that was read.
    EXPECT_EQ(attached.flag("audio.muted"), true);
    // In the second case the 0.4 has to reach the new output itself, not just the page.
    EXPECT_NEAR(device.audio()["sinks"][1]["volume"].get<double>(), c.shown_volume, 1e-6);
    EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.65) << "the old output keeps its level";
  }
}

// A page opened while the changes an earlier page handed over still run
// changes nothing as it opens: it shows them running, then their result,
// which the program answered.
TEST(AudioDevices, APageOpenedWhileChangesRunShowsThemRunningThenTheirResult) {
  AudioDevice device;
  // The untouched device is kept as a whole, so that any change made by opening the second page
  // shows up in the comparison.
  const Json before = device.audio();
  AttachedPane first;
  first.open();
  const struct {
    AudioOperation operation;
    std::string message;
  } handed_over[] = {
      {SetOutputVolume{0.3}, "Output volume set to 30%."},
      {SelectOutput{57}, "Audio output device changed."},
      {SetStreamMuted{91, true}, "Audio stream mute changed."},
      {SetDeviceProfile{40, 0}, "Audio device profile changed."},
  };
  std::vector<OperationId> records;
  for (const auto& each : handed_over) {
    first.request(each.operation);
    // Syncing without settling hands each change over but leaves it held. Its record id is kept,
    // because the next request replaces the last one.
    first.sync();
    records.push_back(first.status.last);
    ASSERT_EQ(first.status.snapshot(), OperationStatus::running(text_of(each.operation)));
  }
  // The output's choice is stored before it is switched.
  (void)file_writer::wait_idle(kavo_test::SlowDisk::patience);
  first.status.records->advance();

  // The second page shares the first one's status, and through it the records of the changes still
  // running.
  AttachedPane reopened(first.status);
  reopened.open();
  EXPECT_EQ(device.audio(), before) << "nothing ran yet, and opening the page did nothing";
  // The device still holds the old values, as just checked, so these four come from the running
  // changes.
  EXPECT_EQ(reopened.number("audio.volume"), 0.3);
  EXPECT_EQ(reopened.text("audio.output_device"), "Wireless Headphones");
  EXPECT_EQ(reopened.flag("audio.stream.91.muted"), true);
  EXPECT_EQ(reopened.text("audio.device.40.profile"), "Off");
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*reopened.pane.fresh_page()), "Setting output volume to 30%…"));

  // All four changes wait in the first page's worker, and running them there gives the count of
  // four. The second page added none of its own.
  EXPECT_EQ(first.held->run_all(), std::size(handed_over));
  reopened.settle();
  // Each result is looked up by its record id, since a snapshot would give just one of them.
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(reopened.status.records->status_of(records[i]),
              OperationStatus::succeeded(text_of(handed_over[i].operation), handed_over[i].message));
  }
  const Json audio = device.audio();
  // The new volume belongs to the first output, since it was asked for before the switch to the
  // second.
  EXPECT_EQ(audio["sinks"][0]["volume"], 0.3);
  EXPECT_EQ(audio["sinks"][1]["is_default"], true);
  EXPECT_EQ(audio["playback_streams"][0]["muted"], true);
  EXPECT_EQ(audio["cards"][0]["active_profile"], 0);
  EXPECT_EQ(reopened.text("audio.output_device"), "Wireless Headphones");
  EXPECT_TRUE(reopened.pane.device_lists().outputs[1].is_default);
  // The running line has to go once its change has ended, also on a page that did not start it.
  EXPECT_FALSE(kavo_test::shows(kavo_test::page_texts(*reopened.pane.fresh_page()), "Setting output volume to 30%…"));
}

// Two requests for one control: the second waits for the first's change to
// end and is then carried out by a change of its own, also when the first
// failed; it is never answered by the first's end.
TEST(AudioDevices, ARequestThatWaitsForItsControlIsCarriedOutByItsOwnChange) {
  // Three cases: one where the first change succeeds and the second asks for another value, and
  // two where the first fails and the second asks for the very same value again.
  const struct {
    std::string name;
    AudioOperation first;
    AudioOperation second;
    std::optional<std::string> first_fault;
    std::string second_message;
    // Where the device shows the second's value.
    std::string pointer;
    Json value;
  } cases[] = {
      {"another stream volume",
       SetStreamVolume{91, 0.4},
       SetStreamVolume{91, 0.25},
       std::nullopt,
       "Audio stream volume changed.",
       "/playback_streams/0/volume",
       0.25},
      {"the same output after a failed switch",
       SelectOutput{57},
       SelectOutput{57},
       "Connection refused",
       "Audio output device changed.",
       "/sinks/1/is_default",
       true},
      {"the same volume after a failed change",
       SetOutputVolume{0.3},
       SetOutputVolume{0.3},
       "Connection refused",
       "Output volume set to 30%.",
       "/sinks/0/volume",
       0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDevice device;
    AttachedPane attached;
    attached.open();
    // Brings the first change to the worker. An output's choice is stored first, so the test waits
    // for the file writer and syncs once more; for a volume these extra steps change nothing in
    // the result.
    attached.request(c.first);
    attached.sync();
    (void)file_writer::wait_idle(kavo_test::SlowDisk::patience);
    attached.sync();
    // The id is saved now, because the second request becomes the last one and the first would be
    // out of reach.
    const OperationId first = attached.status.last;
    attached.request(c.second);
    attached.sync();
    // Both faults are set whatever the case, so a single pair of lines covers the switch and the
    // volume; each case meets the one it uses.
    if (c.first_fault) {
      device.fault("wpctl.set-default", *c.first_fault);
      device.fault("audio.set_volume", *c.first_fault);
    }
    // Exactly one change runs although two were requested, which shows that the second is held
    // back for its control.
    ASSERT_EQ(attached.held->run_all(), 1U) << "the second waits";
    // The faults go before the second change runs. Its success is then its own and cannot come
    // from the first, which keeps its failure.
    device.edit([](Json& d) { d.erase("faults"); });
    // The failure's put-back lands, then the second's own choice.
    attached.settle_fully();
    attached.settle_fully();
    EXPECT_EQ(attached.status.records->status_of(first).tag(),
              c.first_fault ? OperationStatus::Tag::failed : OperationStatus::Tag::succeeded);
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(c.second), c.second_message));
    // The message alone could be borrowed from another change; the value on the device proves that
    // the second was carried out.
    EXPECT_EQ(device.audio().at(Json::json_pointer(c.pointer)), c.value);
  }
}

TEST(AudioDevices, AStreamThatCameAfterThePaneOpenedIsCarriedOut) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  // Both streams are added behind the pane's back, after it has built its lists.
  device.edit_audio([](Json& audio) {
    audio["playback_streams"].push_back({{"id", 92}, {"name", "Music"}, {"volume", 0.9}});
    audio["recording_streams"].push_back({{"id", 95}, {"name", "Recorder"}, {"target", 61}});
  });
  // No poll has seen them: the intake takes a new snapshot before writing.
  const struct {
    AudioOperation operation;
    std::string message;
  } cases[] = {
      {SetStreamMuted{92, true}, "Audio stream mute changed."},
      {SetStreamVolume{92, 0.5}, "Audio stream volume changed."},
      {RouteRecording{95, 50}, "Audio stream route changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text_of(c.operation));
    attached.request(c.operation);
    attached.settle();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(c.operation), c.message));
  }
  const Json audio = device.audio();
  EXPECT_EQ(audio["playback_streams"][1]["muted"], true);
  EXPECT_FLOAT_EQ(audio["playback_streams"][1]["volume"].get<float>(), 0.5F);
  EXPECT_EQ(audio["recording_streams"][0]["target"], 50);
  // The control shows the description of the device behind id 50. A recording stream uses the same
  // key ending in "sink" as a playback stream.
  EXPECT_EQ(attached.text("audio.stream.95.sink"), "Built-in Audio Analog Stereo");
}

TEST(AudioDevices, ARequestPrefersTheDeviceItNamesAmongEqualDescriptions) {
  AudioDevice device;
  // Makes the names ambiguous on purpose: both outputs share one description, and two profiles
  // share one label. A search by text alone would stop at the first match.
  device.edit_audio([](Json& audio) {
    audio["sinks"][1]["description"] = "Built-in Audio Analog Stereo";
    audio["cards"][0]["profiles"][0]["label"] = "Analog Stereo Duplex";
  });
  AttachedPane attached;
  attached.open();
  // All three requests carry ids. Output 57 is the second of the equal outputs, so it is reached
  // only if the id counts for more than the description.
  for (const AudioOperation& operation :
       std::vector<AudioOperation>{SelectOutput{57}, RoutePlayback{91, 57}, SetDeviceProfile{40, 0}}) {
    attached.request(operation);
    attached.settle();
    EXPECT_EQ(attached.status.snapshot().tag(), OperationStatus::Tag::succeeded) << text_of(operation);
  }
  const Json audio = device.audio();
  EXPECT_EQ(audio["sinks"][1]["is_default"], true);
  EXPECT_EQ(audio["playback_streams"][0]["target"], 57);
  EXPECT_EQ(audio["cards"][0]["active_profile"], 0);
}

TEST(AudioDevices, FailuresAreWrittenBackReportedAndLogged) {
  // Each case pairs one fault of the device with what it must leave behind: the failed status, the
  // pane's own line, if there is one, and one warning with its fields. The two stream cases have
  // no line in the pane.
  struct Case {
    std::string fault;
    AudioOperation operation;
    std::string key;
    std::string failure;
    std::optional<std::string> status_line;
    std::string warning;
    std::pair<std::string, std::string> field;
  };
  const std::vector<Case> cases = {
      {"audio.route_stream",
       RouteStream{91, true, 57},
       "audio.stream.91.sink",
       "Audio stream route could not be changed: Connection refused",
       std::nullopt,
       "audio pane stream route failed",
       {"stream", "91"}},
      {"audio.set_node_volume",
       SetStreamVolume{91, 0.3},
       "audio.stream.91.volume",
       "Audio stream volume could not be changed: Connection refused",
       std::nullopt,
       "audio pane stream volume failed",
       {"op", "stream_volume"}},
      {"audio.set_device_profile",
       SetDeviceProfile{40, 0},
       "audio.device.40.profile",
       "Audio device profile could not be changed: Connection refused",
       "Device profile could not be changed: Connection refused",
       "audio profile change failed",
       {"device", "40"}},
      {"wpctl.set-default",
       SelectOutput{57},
       "audio.output_device",
       "Output device could not be changed: Connection refused",
       "Output device could not be changed: Connection refused",
       "audio pane device switch failed",
       {"op", "set_default_sink"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    AudioDevice device;
    AttachedPane attached;
    attached.open();
    // A key holds either a text or a number, so both are read and the one that is present is
    // compared at the end.
    const auto text_before = attached.text(c.key);
    const auto number_before = attached.number(c.key);
    // The fault is set after opening, so the pane starts with good values that it can go back to.
    device.fault(c.fault, "Connection refused");
    logging::Capture capture;
    attached.request(c.operation);
    // Goes further than a plain settle: the control also has to be put back to the value in force.
    attached.settle_fully();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::failed(text_of(c.operation), c.failure));
    // The pane's line can differ from the status: the profile case says "Device profile" here and
    // "Audio device profile" there.
    EXPECT_EQ(attached.pane.shown_status(), c.status_line);
    const auto warnings = capture.with_message(c.warning);
    ASSERT_EQ(warnings.size(), 1U);
    // The field is looked up by name and may be absent, so it is checked before it is read.
    ASSERT_NE(warnings[0].field(c.field.first), nullptr);
    EXPECT_EQ(*warnings[0].field(c.field.first), c.field.second);
    ASSERT_NE(warnings[0].field("error"), nullptr);
    EXPECT_EQ(*warnings[0].field("error"), "Connection refused");
    // The control shows the applied value again.
    if (number_before) {
      // The value from before the request has to be back, for example the old stream volume and
      // not the refused 0.3.
      EXPECT_EQ(attached.number(c.key), number_before);
    } else {
      EXPECT_EQ(attached.text(c.key), text_before);
    }
  }
}

TEST(AudioDevices, ThePageShowsDevicesCapabilitiesAndStreams) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  // The texts are gathered from a newly built page, so they show the pane's state at this moment.
  const auto texts = kavo_test::page_texts(*attached.pane.fresh_page(), {true, true});
  for (auto text : {"Output device",
                    "Input device",
                    "Device capabilities",
                    "alsa_card.pci-0000_00_1f.3",
                    "PipeWire device profile",
                    "Analog Stereo Duplex",
                    "Wireless Headphones codec",
                    "AAC",
                    "Applications",
                    "Firefox",
                    "AudioStream",
                    "Default",
                    "Recording",
                    "No applications are recording."}) {
    EXPECT_TRUE(kavo_test::shows(texts, text)) << text;
  }
  // The page is kept in a variable because the controls found below are pointers into it and last
  // only as long as it does.
  auto page = attached.pane.fresh_page();
  const auto* chooser = kavo_test::find_control<kavo_ui::Dropdown>(*page, "audio.output_device");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(kavo_test::shown_choice(*chooser), "Built-in Audio Analog Stereo");
  for (auto id : {"audio.stream.91.sink.dd", "audio.profile.40"}) {
    EXPECT_NE(kavo_test::find_control<kavo_ui::Dropdown>(*page, id), nullptr) << id;
  }
  EXPECT_NE(kavo_test::find_control<kavo_ui::Slider>(*page, "audio.stream.91.volume.sl"), nullptr);
  EXPECT_NE(kavo_test::find_control<kavo_ui::Toggle>(*page, "audio.stream.91.muted.tg"), nullptr);

  // A second, poorer device shows what the page leaves out when there is nothing to choose.
  AudioDevice lone;
  lone.edit_audio([](Json& audio) {
    // Removing the second output leaves a single one and also takes away the headphones with their
    // codec, so neither an output chooser nor a codec row has a reason to appear.
    audio["sinks"].erase(1);
    audio["playback_streams"] = Json::array();
    // The card stays but loses one of its profiles, so there is no choice of profile left to
    // offer.
    audio["cards"][0]["profiles"][0]["available"] = false;
  });
  AttachedPane single;
  single.open();
  const auto lone_texts = kavo_test::page_texts(*single.pane.fresh_page());
  EXPECT_FALSE(kavo_test::shows(lone_texts, "Output device"));
  // The inputs were not touched, so their chooser stays while the one for outputs is gone.
  EXPECT_TRUE(kavo_test::shows(lone_texts, "Input device"));
  EXPECT_TRUE(kavo_test::shows(lone_texts, "Volume"));
  EXPECT_FALSE(kavo_test::shows(lone_texts, "Device capabilities"))
      << "one available profile and no codec leave nothing to show";
  EXPECT_TRUE(kavo_test::shows(lone_texts, "No applications are playing audio."));
}

} // namespace
} // namespace settings::panes
