// The Sound pane's requests through the application core's cells: levels,
// mute, balance and mono carried out for exactly their running operation,
// a value that already holds, and the failures of the platform and the store.

#include "audio_fixture.hpp"

#include "panes/frame/save_failure.hpp"

#include <kavo_test/widget_tree.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using namespace audio_operation;
using testing::AttachedPane;
using testing::AudioDevice;
using testing::Json;
using testing::text_of;

TEST(AudioRequests, EachRequestEndsWithItsMessageAndChangesTheDevice) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  const struct {
    AudioOperation operation;
    std::string message;
  } cases[] = {
      {SetOutputVolume{0.3}, "Output volume set to 30%."},
      {SetOutputMuted{true}, "Output muted."},
      {SetInputVolume{0.46}, "Input level set to 46%."},
      {SetBalance{0.25}, "Output balance set to 25%."},
      {SetMono{true}, "Mono output enabled."},
      // A value that already holds ends the same way, without a second change.
      {SetOutputVolume{0.3}, "Output volume set to 30%."},
      {SetMono{true}, "Mono output enabled."},
      {SetOutputMuted{false}, "Output unmuted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    attached.request(c.operation);
    attached.settle();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(c.operation), c.message));
    EXPECT_EQ(attached.requests.snapshot(), DeviceLocalRequest::none());
  }
  const Json audio = device.audio();
  EXPECT_EQ(audio["sinks"][0]["volume"], 0.3);
  EXPECT_EQ(audio["sinks"][0]["muted"], false);
  EXPECT_EQ(audio["sources"][0]["volume"], 0.46);
  EXPECT_EQ(device.last_wpctl_args("set-volume"), (Json{"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.46"}));
  EXPECT_EQ(device.settings()["audio"]["balance"], 0.25);
  EXPECT_EQ(device.settings()["audio"]["mono_output"], true);
  EXPECT_EQ(attached.pane.shown_status(), "Mono output is active for this desktop session.");
  EXPECT_NEAR(attached.number("audio.volume").value_or(0.0), 0.3, 1e-6);
}

// The start-up read answers while the input level is being set: the read is
// older than the value being set, which stays, on the device and the page.
TEST(AudioRequests, TheStartUpReadNeverSetsBackAnInputLevelBeingSet) {
  AudioDevice device;
  device.edit_audio([](Json& a) { a["sources"][0]["volume"] = 0.75; });
  AttachedPane attached;
  attached.pane.use_workers(WorkerStarter::holding(attached.held));
  attached.sync();
  ASSERT_EQ(attached.held->waiting(), 1U) << "the start-up read waits";
  attached.request(SetInputVolume{0.46});
  attached.sync();
  ASSERT_EQ(attached.held->waiting(), 2U) << "the level's change waits behind it";

  attached.settle();
  attached.settle();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(SetInputVolume{0.46}), "Input level set to 46%."));
  EXPECT_EQ(attached.held->waiting(), 0U) << "no change follows";
  EXPECT_EQ(device.audio()["sources"][0]["volume"], 0.46);
  EXPECT_EQ(device.last_wpctl_args("set-volume"), (Json{"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.46"}));
  EXPECT_NEAR(attached.number("audio.input_volume").value_or(0.0), 0.46, 1e-6);
}

TEST(AudioRequests, ALevelActsOnlyForItsOwnRunningOperation) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  // The request the pane takes with the record of `running`.
  auto take = [&](double running, double value) {
    attached.status.hand_over(
        attached.requests, text_of(SetOutputVolume{running}), AudioOperation{SetOutputVolume{value}});
  };
  // Another audio operation runs: the edit is refused and written back.
  take(0.9, 0.2);
  attached.settle();
  EXPECT_EQ(attached.number("audio.volume"), static_cast<double>(0.65F));
  EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.65);

  // Within the threshold of the applied value nothing is called.
  take(0.6505, 0.6505);
  attached.settle();
  EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.65);
  EXPECT_EQ(attached.number("audio.volume"), 0.6505);

  // A value of the slider that a 32-bit float cannot hold still matches.
  take(0.9, 0.9);
  attached.settle();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(SetOutputVolume{0.9}), "Output volume set to 90%."));
}

// A drag records many values while the first change runs: one worker at a
// time, and the output ends at the last value.
TEST(AudioRequests, ADragRunsOneChangeAtATimeAndEndsAtItsLastValue) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  attached.request(SetOutputVolume{0.3});
  attached.sync();
  ASSERT_EQ(attached.held->waiting(), 1U);
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*attached.pane.fresh_page()), "Setting output volume to 30%…"));
  for (double value : {0.35, 0.4, 0.5, 0.55}) {
    attached.record("audio.volume", kavo_ui::ScalarValue::f64(value));
    attached.sync();
    EXPECT_EQ(attached.held->waiting(), 1U) << value;
  }
  EXPECT_EQ(attached.number("audio.volume"), 0.55) << "the slider keeps the wanted value";
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::running(text_of(SetOutputVolume{0.3})));

  EXPECT_EQ(attached.held->run_all(), 1U);
  attached.sync();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(SetOutputVolume{0.3}), "Output volume set to 30%."));
  EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.3);
  ASSERT_EQ(attached.held->waiting(), 1U) << "the latest value follows, the ones between are skipped";
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*attached.pane.fresh_page()), "Setting output volume to 55%…"));

  EXPECT_EQ(attached.held->run_all(), 1U);
  attached.sync();
  EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.55);
  EXPECT_EQ(attached.held->waiting(), 0U);
  EXPECT_EQ(attached.number("audio.volume"), 0.55);
  EXPECT_FALSE(kavo_test::shows(kavo_test::page_texts(*attached.pane.fresh_page()), "Setting output volume to 55%…"));
}

// A value the person records while a request of the same control is on its
// way (a held key's next step, refused by the busy runner) is not written
// over by the request: it follows the request's change. One the pane had
// already seen is older than the request and gives way to it.
TEST(AudioRequests, AValueRecordedWhileARequestTravelsFollowsIt) {
  struct Case {
    std::string_view name;
    bool change_runs;
    double recorded;
    bool seen_before;
    AudioOperation request;
    std::string_view message;
    double volume;
  };
  const Case cases[] = {
      {"a newer step", false, 0.75, false, SetOutputVolume{0.7}, "Output volume set to 70%.", 0.75},
      {"the request already holds", false, 0.7, false, SetOutputVolume{0.65}, "Output volume set to 70%.", 0.7},
      {"a newer step while a change runs", true, 0.75, false, SetOutputVolume{0.7}, "Output volume set to 75%.", 0.75},
      {"an older value", false, 0.75, true, SetOutputVolume{0.7}, "Output volume set to 70%.", 0.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDevice device;
    AttachedPane attached;
    attached.open();
    if (c.change_runs) {
      // An earlier request has ended; the drag value that followed it still runs.
      attached.request(SetOutputVolume{0.5});
      attached.sync();
      attached.record("audio.volume", kavo_ui::ScalarValue::f64(0.55));
      attached.settle();
      ASSERT_EQ(attached.held->waiting(), 1U);
    }
    attached.record("audio.volume", kavo_ui::ScalarValue::f64(c.recorded));
    if (c.seen_before) {
      attached.sync();
    }
    attached.request(c.request);
    for (int round = 0; round < 4; ++round) {
      attached.settle();
    }
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(c.request), std::string(c.message)));
    EXPECT_EQ(device.audio()["sinks"][0]["volume"], c.volume);
    EXPECT_EQ(attached.held->waiting(), 0U);
    EXPECT_EQ(attached.number("audio.volume"), c.volume) << "the slider stays where it was left";
  }
}

// A change whose worker gives no answer of its own fails its request and
// puts the control back; the next change runs again.
TEST(AudioRequests, AChangeWithoutAnAnswerFailsAndPutsTheControlBack) {
  const struct {
    std::string name;
    WorkerStarter (*starter)();
    std::string error;
  } starters[] = {
      {"no thread starts", &WorkerStarter::refusing_threads, "no worker thread could be started"},
      {"the worker ends without an answer", &WorkerStarter::dropping_results, "the worker stopped without an answer"},
  };
  const struct {
    AudioOperation operation;
    std::string failure_prefix;
    std::string status_prefix;
    std::string key;
  } controls[] = {
      {SetOutputVolume{0.3}, "Output volume could not be changed: ", "Volume could not be changed: ", "audio.volume"},
      {SetOutputMuted{true}, "Output mute could not be changed: ", "Mute could not be changed: ", "audio.muted"},
  };
  for (const auto& s : starters) {
    for (const auto& c : controls) {
      SCOPED_TRACE(s.name + ", " + text_of(c.operation));
      AudioDevice device;
      const Json before = device.audio();
      AttachedPane attached;
      attached.open();
      attached.pane.use_workers(s.starter());
      attached.request(c.operation);
      attached.settle();
      EXPECT_EQ(attached.status.snapshot(), OperationStatus::failed(text_of(c.operation), c.failure_prefix + s.error));
      EXPECT_EQ(attached.pane.shown_status(), c.status_prefix + s.error);
      EXPECT_EQ(device.audio(), before);
      if (c.key == "audio.muted") {
        EXPECT_EQ(attached.flag(c.key), false);
      } else {
        EXPECT_EQ(attached.number(c.key), static_cast<double>(0.65F));
      }

      attached.pane.use_workers(WorkerStarter::holding(attached.held));
      attached.request(c.operation);
      attached.settle();
      EXPECT_EQ(attached.status.snapshot().tag(), OperationStatus::Tag::succeeded) << "the control works again";
    }
  }
}

TEST(AudioRequests, PlatformFailuresAreShownAndWrittenBack) {
  const struct {
    std::string name;
    std::string fault;
    AudioOperation operation;
    std::string key;
    std::string outcome;
    std::string status_line;
    std::string op;
    std::optional<double> written_back;
  } cases[] = {
      {"volume",
       "audio.set_volume",
       SetOutputVolume{0.3},
       "audio.volume",
       "Output volume could not be changed: Connection refused",
       "Volume could not be changed: Connection refused",
       "set_volume",
       static_cast<double>(0.65F)},
      {"mute",
       "audio.set_mute",
       SetOutputMuted{true},
       "audio.muted",
       "Output mute could not be changed: Connection refused",
       "Mute could not be changed: Connection refused",
       "set_mute",
       std::nullopt},
      {"input level",
       "wpctl.set-volume",
       SetInputVolume{0.2},
       "audio.input_volume",
       "Input level could not be changed: Connection refused",
       "Input level could not be changed: Connection refused",
       "set_input_volume",
       0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDevice device;
    device.fault(c.fault, "Connection refused");
    const Json before = device.audio();
    AttachedPane attached;
    attached.open();
    logging::Capture events;
    attached.request(c.operation);
    attached.settle();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::failed(text_of(c.operation), c.outcome));
    EXPECT_EQ(attached.pane.shown_status(), c.status_line);
    EXPECT_EQ(device.audio(), before);
    const auto warnings = events.with_message("audio pane dispatch failed");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(*warnings[0].field("op"), c.op);
    EXPECT_EQ(*warnings[0].field("error"), "Connection refused");
    EXPECT_EQ(warnings[0].module, "settings::panes::audio");
    if (c.written_back) {
      EXPECT_EQ(attached.number(c.key), c.written_back);
    } else {
      EXPECT_EQ(attached.flag(c.key), false);
    }
  }
}

TEST(AudioRequests, AnUnsavedPreferenceIsWrittenBackAndThePageSaysWhy) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  // A folder where the preference document belongs cannot be replaced.
  std::filesystem::create_directories(device.settings_json());
  logging::Capture events;
  attached.request(SetMono{true});
  attached.sync();
  const OperationStatus outcome = attached.status.snapshot();
  const auto* message = outcome.message();
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->starts_with(setting_not_saved_prefix)) << *message;
  EXPECT_EQ(outcome.tag(), OperationStatus::Tag::failed);
  EXPECT_EQ(attached.flag("audio.mono"), false);
  const auto warnings = events.with_message("failed to persist audio prefs");
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(*warnings[0].field("op"), "audio_prefs_save");
  ASSERT_NE(warnings[0].field("error"), nullptr);
  EXPECT_EQ(attached.pane.shown_status(), std::string(setting_not_saved_prefix) + *warnings[0].field("error"));
}

// The chosen device is also the one the pane picks when it opens: a choice
// that cannot be remembered fails as a whole, and the device stays as it was.
TEST(AudioRequests, ADeviceChoiceThatCannotBeRememberedFailsAndSwitchesNothing) {
  const struct {
    AudioOperation operation;
    std::string key;
    std::string shown;
  } cases[] = {
      {SelectOutput{57}, "audio.output_device", "Built-in Audio Analog Stereo"},
      {SelectInput{61}, "audio.input_device", "Built-in Audio Analog Stereo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    AudioDevice device;
    const Json before = device.audio();
    AttachedPane attached;
    attached.open();
    ASSERT_EQ(attached.text(c.key), c.shown);
    std::filesystem::create_directories(device.settings_json());
    logging::Capture events;
    attached.request(c.operation);
    attached.settle();
    const OperationStatus outcome = attached.status.snapshot();
    ASSERT_NE(outcome.message(), nullptr);
    EXPECT_EQ(outcome.tag(), OperationStatus::Tag::failed);
    EXPECT_TRUE(outcome.message()->starts_with(setting_not_saved_prefix)) << *outcome.message();
    EXPECT_EQ(attached.text(c.key), c.shown) << "the chooser shows the device as it was";
    EXPECT_EQ(device.audio(), before) << "nothing was switched";
    const auto warnings = events.with_message("failed to persist audio prefs");
    ASSERT_EQ(warnings.size(), 1U);
    ASSERT_NE(warnings[0].field("error"), nullptr);
    EXPECT_EQ(attached.pane.shown_status(), std::string(setting_not_saved_prefix) + *warnings[0].field("error"));

    std::filesystem::remove(device.settings_json());
    attached.request(c.operation);
    attached.settle();
    EXPECT_EQ(attached.status.snapshot().tag(), OperationStatus::Tag::succeeded);
    EXPECT_EQ(attached.pane.shown_status(), std::nullopt) << "the line goes once the choice is stored";
  }
}

// A switch that fails leaves the preferred device as it was stored.
TEST(AudioRequests, AFailedSwitchLeavesThePreferredDeviceAsStored) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  device.fault("wpctl.set-default", "Connection refused");
  attached.request(SelectOutput{57});
  attached.settle_fully();
  EXPECT_EQ(attached.status.snapshot().tag(), OperationStatus::Tag::failed);
  EXPECT_EQ(attached.text("audio.output_device"), "Built-in Audio Analog Stereo");
  const Json audio = device.settings().value("audio", Json::object());
  EXPECT_TRUE(audio.value("output_device", Json()).is_null()) << audio.dump();
}

TEST(AudioRequests, ARequestForSomethingTheGraphLacksFails) {
  AudioDevice device;
  AttachedPane attached;
  attached.open();
  device.edit_audio([](Json& a) { a["sinks"].push_back({{"id", 70}, {"description", "Dock"}}); });
  const struct {
    AudioOperation operation;
    std::optional<std::string> failure;
  } cases[] = {
      {SelectOutput{71}, "The audio output device is no longer available."},
      {SelectInput{48}, "The audio input device is no longer available."},
      {SetStreamMuted{5, true}, "The audio stream is no longer available."},
      {SetDeviceProfile{41, 0}, "The audio hardware is no longer available."},
      {SetDeviceProfile{40, 9}, "The audio profile is no longer available."},
      {RoutePlayback{91, 71}, "The audio output device is no longer available."},
      {RouteRecording{91, 50}, "The audio stream is no longer available."},
      // A device that came since the last poll is found by a fresh look.
      {SelectOutput{70}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text_of(c.operation));
    attached.request(c.operation);
    attached.sync();
    if (c.failure) {
      EXPECT_EQ(attached.status.snapshot(), OperationStatus::failed(text_of(c.operation), *c.failure));
    }
  }
  EXPECT_EQ(attached.text("audio.output_device"), "Dock");
}

} // namespace
} // namespace settings::panes
