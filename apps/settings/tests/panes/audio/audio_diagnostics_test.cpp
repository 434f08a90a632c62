// The Sound pane's speaker and microphone tests: the tones on the default
// output, the level meter of the default input, their ends, and their
// refusals. The fixture device scripts how long each runs, as a number of
// answers to its running question, and the levels the meter reads.

#include "audio_fixture.hpp"

#include <kavo_test/widget_tree.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using namespace audio_operation;
using testing::AttachedPane;
using testing::AudioDevice;
using testing::Json;
using testing::text_of;

// Gives the texts of a page built anew on every call, so two calls around a request compare the
// states before and after it. A list kept from an earlier call does not follow later changes.
std::vector<std::string> page(const AttachedPane& attached) {
  return kavo_test::page_texts(*attached.pane.fresh_page());
}

// Runs the request, and the start it hands over, and gives its end.
OperationStatus run(AttachedPane& attached, const AudioOperation& operation) {
  attached.request(operation);
  attached.settle();
  return attached.status.snapshot();
}

TEST(AudioDiagnostics, TheSpeakerTestPlaysOneChannelAtATimeUntilItEnds) {
  AudioDevice device;
  // The device says twice that a tone is still running and then that it has ended, which makes the
  // length of a tone a number of syncs and not a matter of time.
  device.edit_audio([](Json& a) { a["tests"] = {{"channel_test_answers", 2}}; });
  AttachedPane attached;
  attached.open();
  EXPECT_TRUE(kavo_test::shows(page(attached), "Test speakers…"));
  // The channel buttons stay hidden until the diagnostics are shown.
  EXPECT_FALSE(kavo_test::shows(page(attached), "Left"));

  EXPECT_EQ(run(attached, ToggleDiagnostics{}),
            OperationStatus::succeeded(text_of(ToggleDiagnostics{}), "Speaker diagnostics shown."));
  auto shown = page(attached);
  for (auto text : {"Hide speaker test",
                    "Left",
                    "Right",
                    "Plays a short, quiet tone only on the selected channel. Tests stop automatically."}) {
    EXPECT_TRUE(kavo_test::shows(shown, text)) << text;
  }

  EXPECT_EQ(run(attached, TestChannel{true}),
            OperationStatus::succeeded(text_of(TestChannel{true}), "left speaker test started."));
  EXPECT_EQ(attached.pane.shown_status(), "Playing a short left-channel tone…");
  EXPECT_TRUE(attached.pane.needs_idle_sync()) << "the tone's end shows without input";
  // The right tone stops the left one first: only its own answers count.
  EXPECT_EQ(run(attached, TestChannel{false}),
            OperationStatus::succeeded(text_of(TestChannel{false}), "right speaker test started."));
  EXPECT_EQ(attached.pane.shown_status(), "Playing a short right-channel tone…");
  // With two running answers the text holds for two syncs, and the third one ends the test. Had
  // answers given to the left tone counted, the end would come sooner.
  for (int answer = 0; answer < 2; ++answer) {
    attached.sync();
    EXPECT_EQ(attached.pane.shown_status(), "Playing a short right-channel tone…");
  }
  attached.sync();
  EXPECT_EQ(attached.pane.shown_status(), "Speaker test finished.");
  // Once the tone has ended the pane no longer asks to be synced while idle.
  EXPECT_FALSE(attached.pane.needs_idle_sync());

  // Hiding the buttons stops a tone that plays, without a text of its own.
  EXPECT_EQ(run(attached, TestChannel{true}).tag(), OperationStatus::Tag::succeeded);
  EXPECT_EQ(run(attached, ToggleDiagnostics{}),
            OperationStatus::succeeded(text_of(ToggleDiagnostics{}), "Speaker diagnostics hidden."));
  EXPECT_FALSE(attached.pane.needs_idle_sync());
  // The line still speaks of the left tone although it was stopped: hiding the buttons leaves the
  // last text in place.
  EXPECT_EQ(attached.pane.shown_status(), "Playing a short left-channel tone…");
  EXPECT_TRUE(kavo_test::shows(page(attached), "Test speakers…"));
  EXPECT_FALSE(kavo_test::shows(page(attached), "Left"));
  // The published flags follow as well, so the document does not go on showing an open section or
  // a playing channel.
  EXPECT_EQ(attached.flag("audio.advanced"), false);
  EXPECT_EQ(attached.flag("audio.test.left"), false);
}

TEST(AudioDiagnostics, ATestThatCannotStartFailsWithItsReason) {
  const struct {
    std::string name;
    std::function<void(AudioDevice&)> prepare;
    AudioOperation operation;
    std::string failure;
  } cases[] = {
      {"a one-channel output",
       [](AudioDevice& d) { d.edit_audio([](Json& a) { a["sinks"][0]["channels"] = 1; }); },
       TestChannel{true},
       "Could not test the left speaker: Speaker test requires a stereo PipeWire sink"},
      {"the runtime refuses the tone",
       [](AudioDevice& d) { d.fault("audio.start_channel_test", "E"); },
       TestChannel{false},
       "Could not test the right speaker: E"},
      {"no default input",
       [](AudioDevice& d) { d.edit_audio([](Json& a) { a["sources"][0]["is_default"] = false; }); },
       ToggleMicrophoneMeter{},
       "Could not test the microphone: No PipeWire microphone is available"},
      {"the runtime refuses the meter",
       [](AudioDevice& d) { d.fault("audio.start_microphone_meter", "E"); },
       ToggleMicrophoneMeter{},
       "Could not test the microphone: E"},
  };
  // Each case gets its own device, prepared before the pane opens, so one refusal cannot affect
  // the next. The reason given by the device, here a bare "E", is passed on unchanged behind the
  // text that names the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDevice device;
    c.prepare(device);
    AttachedPane attached;
    attached.open();
    EXPECT_EQ(run(attached, c.operation), OperationStatus::failed(text_of(c.operation), c.failure));
    // The same sentence stands in the status of the request and on the page.
    EXPECT_EQ(attached.pane.shown_status(), c.failure);
    EXPECT_FALSE(attached.pane.needs_idle_sync()) << "no test runs";
  }
}

TEST(AudioDiagnostics, TheMeterFollowsTheLevelInStepsAndEnds) {
  AudioDevice device;
  // Three running answers go with three levels, one for each sync: 0.40, 0.41 and 0.45.
  device.edit_audio([](Json& a) {
    a["tests"] = {{"meter_answers", 3}};
    a["sources"][0]["meter_levels"] = {0.40, 0.41, 0.45};
  });
  AttachedPane attached;
  attached.open();
  EXPECT_TRUE(kavo_test::shows(page(attached), "Microphone test records no audio"));
  EXPECT_TRUE(kavo_test::shows(page(attached), "Test microphone"));

  EXPECT_EQ(
      run(attached, ToggleMicrophoneMeter{}),
      OperationStatus::succeeded(text_of(ToggleMicrophoneMeter{}), "Microphone level test started for eight seconds."));
  // Before the first level is read the meter shows 0%, not an empty row.
  EXPECT_TRUE(kavo_test::shows(page(attached), "Input activity: 0%"));
  EXPECT_TRUE(kavo_test::shows(page(attached), "Stop test"));
  // The step from 0.40 to 0.41 is too small to be shown, so the text stays at 40%; the 0.45 moves
  // it to 45%.
  const char* shown[] = {"Input activity: 40%", "Input activity: 40%", "Input activity: 45%"};
  for (const char* text : shown) {
    attached.sync();
    EXPECT_TRUE(kavo_test::shows(page(attached), text)) << text;
  }
  EXPECT_TRUE(attached.pane.needs_idle_sync());
  // The three answers are used up, so the fourth sync finds the meter ended.
  attached.sync();
  EXPECT_EQ(attached.pane.shown_status(), "Microphone test finished; no audio was saved.");
  EXPECT_TRUE(kavo_test::shows(page(attached), "Microphone test records no audio"));
  EXPECT_FALSE(attached.pane.needs_idle_sync());
}

TEST(AudioDiagnostics, TheMeterStopsOnASecondPressOrQuietlyOnATopologyChange) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  EXPECT_EQ(run(attached, ToggleMicrophoneMeter{}).tag(), OperationStatus::Tag::succeeded);
  // The same request starts and stops the meter; which of the two it does depends on whether one
  // is running.
  EXPECT_EQ(
      run(attached, ToggleMicrophoneMeter{}),
      OperationStatus::succeeded(text_of(ToggleMicrophoneMeter{}), "Microphone test stopped; no audio was saved."));
  EXPECT_FALSE(attached.pane.needs_idle_sync());

  EXPECT_EQ(run(attached, ToggleMicrophoneMeter{}).tag(), OperationStatus::Tag::succeeded);
  // A new playback stream changes the topology without touching the microphone, and even that ends
  // the meter.
  device.edit_audio([](Json& a) { a["playback_streams"].push_back({{"id", 93}, {"name", "Music"}}); });
  // The change is made behind the pane's back; letting two seconds pass and syncing gives the pane
  // the chance to notice it.
  attached.advance(std::chrono::seconds(2));
  attached.sync();
  EXPECT_FALSE(attached.pane.needs_idle_sync()) << "the meter ended";
  // This end is quiet: the line from the start stays, where a second press would have said that
  // the test was stopped. The button offering a new test is back all the same.
  EXPECT_EQ(attached.pane.shown_status(), "Microphone level test started for eight seconds.");
  EXPECT_TRUE(kavo_test::shows(page(attached), "Test microphone"));
}

} // namespace
} // namespace settings::panes
