// The Sound pane in the window: the published Sound actions carried out
// through the root's start entry point, as an agent's request travels, and
// the page they leave behind.

#include "audio_fixture.hpp"

#include "actions/section_open.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_nodes/sound_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace settings::panes {
namespace {

using kavo_ui::testing::Driver;
using testing::AudioDevice;
using testing::Json;

// The texts from the Output card's title on.
std::vector<std::string> sound_page(const kavo_ui::Widget& root) {
  auto texts = kavo_test::page_texts(root, kavo_test::without_buttons);
  auto output = std::find(texts.begin(), texts.end(), "Output");
  // Without an "Output" text the search ends at the end of the list, so the result is empty and a
  // comparison with expected texts fails.
  return std::vector<std::string>(output, texts.end());
}

// Tall enough for every card of the page, so each control can be clicked
// where it is drawn.
constexpr kavo_ui::SurfaceSize tall_window{1280, 1800, 1.0};

// Holds the simulated device and the window for one test. There are two ways to act: open and
// invoke work on the window alone, while agent and click_choice go through the action road and
// need open_page_on_road first. Changes to the device that the first read should see, such as
// edit_audio or fault, are made before the window opens.
class AudioRoad : public kavo_test::SectionWindow {
protected:
  void open(std::optional<kavo_ui::SurfaceSize> size = std::nullopt) {
    open_window(kavo_test::window_of(size));
    driver->run_frame();
  }

  // The Sound page in a tall window with the action road that agents and
  // bound controls take.
  void open_page_on_road() {
    open(tall_window);
    // Sets the road that agent and click_choice dereference without a check, so a test that uses
    // either must come through here or install the road itself.
    road = &kavo_test::install_action_road(*driver);
    app().select_section(SettingsSection::sound);
    driver->pump();
  }

  // Invokes the Sound action as the agent road does and reports its end.
  std::string invoke(std::string_view action, const Json& args) {
    // The counter is raised before it is passed, so each invocation in a test carries a ticket
    // number of its own, starting at 1.
    return kavo_test::run_published_action(
        *driver, sound_section(), action, args, ++tickets, kavo_test::worker_patience);
  }

  // "kind: message" of an agent's invocation on the road.
  std::string agent(std::string_view resource, std::string_view action, const Json& args) {
    // The answer has two levels: no outcome means the road turned the request down and gives
    // "refused: ...", while an action that was taken on gives the kind and message it ended with,
    // which may itself be a failure.
    auto outcome = kavo_test::invoke_on_road(
        *driver, *road, resource, action, kavo_actions::ActionArgs{args}, kavo_test::worker_patience);
    if (!outcome) {
      return "refused: " + outcome.error();
    }
    return std::string(kavo_ui::outcome_kind_name(outcome->kind)) + ": " + outcome->message;
  }

  // Searches the current widget tree at every call and gives null when the control is not there. A
  // page that is built again replaces its widgets, so look the dropdown up again after frames have
  // run instead of keeping the pointer.
  const kavo_ui::Dropdown* dropdown(std::string_view id) {
    return kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), id);
  }

  // Opens the dropdown with a click, clicks the option and runs the window
  // until the change it starts has ended; "kind: message" of its end.
  std::string click_choice(std::string_view id, std::string_view option) {
    const auto* closed = dropdown(id);
    if (closed == nullptr) {
      return "no dropdown " + std::string(id);
    }
    const auto at = closed->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    // The click may have led to a new page, so the dropdown is looked up afresh before its state
    // and options are read.
    const auto* opened = dropdown(id);
    if (opened == nullptr || !opened->is_open()) {
      return "the list did not open";
    }
    const auto& options = opened->options();
    // An option that is not in the list gives an index equal to the number of options, one past
    // the last. The check for a missing rectangle below turns an entry that cannot be clicked into
    // a readable result.
    const auto index = std::ranges::find(options, option) - options.begin();
    const auto entry = opened->option_rect(static_cast<std::size_t>(index));
    if (!entry) {
      return "no entry " + std::string(option);
    }
    // Taken before the click on the entry, because the wait below recognises the end of this
    // change by a notice that differs from this one.
    const auto before = road->last_notice();
    driver->click({(entry->x0 + entry->x1) / 2, (entry->y0 + entry->y1) / 2});
    // Both conditions are needed. Right after the click nothing may be in flight yet, so an idle
    // road alone could be the state before the change; the new notice shows that an outcome has
    // arrived.
    if (!kavo_test::run_until(*driver, [&] { return road->in_flight() == 0 && road->last_notice() != before; })) {
      return "no outcome";
    }
    // Lets the page take in the outcome, so the caller can read the new choice from the widgets
    // straight away.
    driver->pump();
    return std::string(kavo_ui::outcome_kind_name(road->last_notice()->kind)) + ": " + road->last_notice()->message;
  }

  AudioDevice device;
  std::uint64_t tickets = 0;
};

TEST_F(AudioRoad, ThePublishedActionsChangeTheDeviceAndThePage) {
  open();
  // Actions take a fraction and report a percentage: 0.3 is stored in the device as 0.3 and
  // reported as 30%.
  EXPECT_EQ(invoke("volume", Json{{"value", 0.3}}), "succeeded: Output volume set to 30%.");
  EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.3);
  EXPECT_EQ(invoke("muted", Json{{"value", true}}), "succeeded: Output muted.");
  EXPECT_EQ(device.audio()["sinks"][0]["muted"], true);
  EXPECT_EQ(invoke("input-volume", Json{{"value", 0.46}}), "succeeded: Input level set to 46%.");
  // The input level is checked by the arguments wpctl was run with, which shows that the default
  // source is addressed and the level is sent as text with two decimals.
  EXPECT_EQ(device.last_wpctl_args("set-volume"), (Json{"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.46"}));
  EXPECT_EQ(invoke("balance", Json{{"value", 0.25}}), "succeeded: Output balance set to 25%.");
  // The balance is looked up in the settings, not in the device's audio state as volume and mute
  // are.
  EXPECT_EQ(device.settings()["audio"]["balance"], 0.25);
  EXPECT_EQ(invoke("mono", Json{{"value", true}}), "succeeded: Mono output enabled.");
  // Sends the value that was set at the start of the test again: a request that changes nothing
  // must still end as succeeded, not as refused or failed.
  EXPECT_EQ(invoke("volume", Json{{"value", 0.3}}), "succeeded: Output volume set to 30%.") << "a value that holds";
  driver->run_frame();
  const auto page = sound_page(driver->root());
  EXPECT_NE(std::find(page.begin(), page.end(), "Mono output is active for this desktop session."), page.end());
}

TEST_F(AudioRoad, TheSpeakerTestActionsShowAndPlayTheirTones) {
  open();
  // The same action shows and hides the diagnostics. This first call shows them, and the later one
  // with the same empty arguments hides them, so the order of the calls in this test matters.
  EXPECT_EQ(invoke("diagnostics", Json::object()), "succeeded: Speaker diagnostics shown.");
  driver->pump();
  auto page = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(page, "Hide speaker test"));
  EXPECT_TRUE(kavo_test::shows(page, "Left") && kavo_test::shows(page, "Right"));
  EXPECT_EQ(invoke("test-left", Json::object()), "succeeded: left speaker test started.");
  driver->pump();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(driver->root()), "Playing a short left-channel tone…"));
  EXPECT_EQ(invoke("test-right", Json::object()), "succeeded: right speaker test started.");
  // Hides the diagnostics directly after the right tone was started, so hiding must succeed
  // without the test first waiting for the tone to finish.
  EXPECT_EQ(invoke("diagnostics", Json::object()), "succeeded: Speaker diagnostics hidden.");
  driver->pump();
  page = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(page, "Test speakers…"));
  EXPECT_FALSE(kavo_test::shows(page, "Left"));
  // This action is a switch too: the first call starts the meter and the second, made while it
  // runs, stops it early with a message of its own.
  EXPECT_EQ(invoke("microphone-meter", Json::object()), "succeeded: Microphone level test started for eight seconds.");
  driver->pump();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(driver->root()), "Stop test"));
  EXPECT_EQ(invoke("microphone-meter", Json::object()), "succeeded: Microphone test stopped; no audio was saved.");
}

TEST_F(AudioRoad, AFailingVolumeIsReportedOnThePage) {
  // Set before the window opens. The fault is on setting the volume only, and its text must come
  // through unchanged at the end of both messages checked below.
  device.fault("audio.set_volume", "Connection refused");
  open();
  // Must exist before the invocation, so that the log entry written while the action fails is
  // caught.
  logging::Capture events;
  EXPECT_EQ(invoke("volume", Json{{"value", 0.3}}), "failed: Output volume could not be changed: Connection refused");
  driver->run_frame();
  const auto page = sound_page(driver->root());
  // The page words the failure differently from the action's outcome: it begins with "Volume",
  // while the agent is told "Output volume". Changing one text does not change the other.
  EXPECT_NE(std::find(page.begin(), page.end(), "Volume could not be changed: Connection refused"), page.end());
  // Exactly one entry is wanted, so a failure that is logged twice along the way breaks the test
  // as well as one that is not logged.
  ASSERT_EQ(events.with_message("audio pane dispatch failed").size(), 1U);
}

TEST_F(AudioRoad, TheSoundPageShowsItsCards) {
  open();
  app().select_section(SettingsSection::sound);
  driver->pump();
  // The whole page from the Output card down, in drawing order, so a text that is added, dropped
  // or moved shows up here. "Volume" and "Mute" occur twice: once for the output and once for the
  // Firefox stream.
  const std::vector<std::string> stereo = {"Output",
                                           "Output device",
                                           "Volume",
                                           "Mute",
                                           "Balance",
                                           "Mono audio",
                                           "Combines left and right across this desktop session. The session "
                                           "restores the physical output when you turn it off.",
                                           "Input",
                                           "Input device",
                                           "Input level",
                                           "Microphone test records no audio",
                                           "The test reads an eight-second level meter in memory. It never stores "
                                           "audio or routes the microphone to speakers.",
                                           "Device capabilities",
                                           "alsa_card.pci-0000_00_1f.3",
                                           "PipeWire device profile",
                                           "Wireless Headphones codec",
                                           "AAC",
                                           "Applications",
                                           "Firefox",
                                           "AudioStream",
                                           "Volume",
                                           "Mute",
                                           "Recording",
                                           "No applications are recording."};
  EXPECT_EQ(sound_page(driver->root()), stereo);
  // sound_page leaves button labels out, so the buttons are looked for in the unfiltered texts.
  const auto buttons = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(buttons, "Test speakers…"));
  EXPECT_TRUE(kavo_test::shows(buttons, "Test microphone"));
  // Writes a picture of the page only when the variable names a file; in an ordinary run this step
  // is skipped and the test does not depend on it.
  if (const char* shot = std::getenv("KAVO_SOUND_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
  // The page was already pumped above, so there should be no work left. A page that kept asking
  // for frames while idle would give a count above zero.
  EXPECT_EQ(driver->pump(), 0U) << "an idle Sound page settles";
}

TEST_F(AudioRoad, ACardsProfileChosenWithClicksChangesTheDeviceAndThePage) {
  open_page_on_road();
  // The card's id ties the parts together: 40 ends the agent's resource name, ends the dropdown's
  // id and is the device_id in the operation checked below.
  EXPECT_EQ(agent("settings.audio-device:40", "profile", Json{{"choice", "Off"}}),
            "succeeded: Audio device profile changed.");
  EXPECT_EQ(device.audio()["cards"][0]["active_profile"], 0);
  ASSERT_NE(dropdown("audio.profile.40"), nullptr);
  EXPECT_EQ(kavo_test::shown_choice(*dropdown("audio.profile.40")), "Off");

  // Goes back from "Off" by clicks, so both ways to the same change are covered and the device
  // really has to move from profile 0 to profile 1.
  EXPECT_EQ(click_choice("audio.profile.40", "Analog Stereo Duplex"), "succeeded: Audio device profile changed.");
  EXPECT_EQ(device.audio()["cards"][0]["active_profile"], 1);
  EXPECT_EQ(kavo_test::shown_choice(*dropdown("audio.profile.40")), "Analog Stereo Duplex");
  // The person picked a name, but the operation carries numbers: "Analog Stereo Duplex" on card 40
  // has become profile_index 1.
  EXPECT_EQ(road->last_notice()->operation,
            R"(settings.audio-operation:{"SetDeviceProfile":{"device_id":40,"profile_index":1}})");

  // The application and recording cards, below the first window's height.
  const auto page = sound_page(driver->root());
  const auto applications = std::ranges::find(page, "Applications");
  ASSERT_NE(applications, page.end());
  EXPECT_EQ(
      std::vector<std::string>(applications, page.end()),
      (std::vector<std::string>{
          "Applications", "Firefox", "AudioStream", "Volume", "Mute", "Recording", "No applications are recording."}));
  if (const char* shot = std::getenv("KAVO_SOUND_STREAMS_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
}

// A held arrow key under load: two steps arrive in one frame, and the
// second is refused by the runner while the first one's change runs. Every
// step still reaches the device, and the slider stays where it was left.
TEST_F(AudioRoad, AHeldArrowKeyMovesTheVolumeByEveryStep) {
  open_page_on_road();
  auto slider = [&] { return kavo_test::find_control<kavo_ui::Slider>(driver->root(), "audio.volume"); };
  ASSERT_NE(slider(), nullptr);
  const auto at = slider()->get_rect();
  // A click on the middle of the track puts the slider in reach of the arrow keys, but it also
  // sets a volume. That change has to end before the starting value is read.
  driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0; }));
  driver->pump();
  const double start = slider()->value();
  // The slider and the device must agree before any key is pressed, otherwise the sum at the end
  // would start from the wrong level.
  ASSERT_NEAR(device.audio()["sinks"][0]["volume"].get<double>(), start, 1e-6);

  for (int round = 0; round < 3; ++round) {
    for (int step = 0; step < 2; ++step) {
      // Both presses are queued before the pump below, so they arrive together; a pump after each
      // press would give the first change time to end and miss the case under test.
      driver->surface().push_event(
          kavo_ui::Event{kavo_ui::Event::KeyPress{kavo_ui::KeyCode::ArrowRight, true, {}, {}}});
    }
    driver->pump();
  }
  // Until the road is idle and no volume change runs.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
    const auto texts = kavo_test::page_texts(driver->root());
    return road->in_flight() == 0 && std::ranges::none_of(texts, [](const std::string& text) {
             return text.starts_with("Setting output volume to");
           });
  }));
  // Three rounds of two presses make six steps of 0.05, so a start at 0.50 would have to end at
  // 0.80. One lost step would leave it 0.05 short, far outside the tolerance.
  const double wanted = start + 6 * 0.05;
  EXPECT_NEAR(device.audio()["sinks"][0]["volume"].get<double>(), wanted, 1e-6);
  EXPECT_NEAR(slider()->value(), wanted, 1e-6);
}

// The two roads a person or an agent takes to another output.
enum class OutputRoad { dropdown_click, agent_invoke };

struct OutputSwitchCase {
  std::string_view name;
  OutputRoad road;
};

TEST_F(AudioRoad, AnotherOutputShowsItsOwnVolumeAndMuteAtOnce) {
  const std::vector<OutputSwitchCase> cases = {
      {"a click on the output dropdown", OutputRoad::dropdown_click},
      {"an agent's output-device invocation", OutputRoad::agent_invoke},
  };
  // Gives the second output a level and mute state that differ from the first one's 0.65 and
  // unmuted, so the controls alone tell which output the page is showing.
  device.edit_audio([](Json& a) {
    a["sinks"][1]["volume"] = 0.2;
    a["sinks"][1]["muted"] = true;
  });
  open_page_on_road();
  const auto slider = [&] { return kavo_test::find_control<kavo_ui::Slider>(driver->root(), "audio.volume"); };
  const auto mute = [&] { return kavo_test::find_control<kavo_ui::Toggle>(driver->root(), "audio.mute"); };
  // A missing slider or toggle counts as not showing the level, so the waits below carry on
  // through a moment without the controls instead of dereferencing null.
  const auto shows_level = [&](double level, bool muted) {
    return slider() && std::abs(slider()->value() - level) < 1e-6 && mute() && mute()->is_on() == muted;
  };
  ASSERT_TRUE(shows_level(0.65, false));

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto choose = [&](std::string_view output) {
      // The last switch's notice has gone, so this one shows its own.
      driver->advance(kavo_ui::ActionRoad::notice_duration);
      if (c.road == OutputRoad::dropdown_click) {
        return click_choice("audio.output_device", output);
      }
      return agent(section_resource_id(SettingsSection::sound), "output-device", Json{{"choice", output}});
    };
    EXPECT_EQ(choose("Wireless Headphones"), "succeeded: Audio output device changed.");
    EXPECT_TRUE(kavo_test::run_until(*driver, [&] { return shows_level(0.2, true); }));

    // Switching back checks the other direction and also leaves the first output chosen, which is
    // the state the next case starts from.
    EXPECT_EQ(choose("Built-in Audio Analog Stereo"), "succeeded: Audio output device changed.");
    EXPECT_TRUE(kavo_test::run_until(*driver, [&] { return shows_level(0.65, false); }));
    // Moving the slider to show another output's level must not be taken for a person's change: if
    // it were sent on, one output would receive the other's volume.
    EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.65) << "showing a level changes no device";
    EXPECT_EQ(device.audio()["sinks"][1]["volume"], 0.2) << "showing a level changes no device";
    EXPECT_EQ(device.audio()["sinks"][1]["muted"], true);
  }
}

// Work the person did not start changes the page while they hold the
// output list open: the start-up read answering, a tone starting and ending,
// the microphone meter stepping and ending, an application starting to play.
// The list stays open with its highlighted option; what changes nothing the
// page shows builds no page.
TEST_F(AudioRoad, TheOpenOutputListStaysOpenWhileThePageFollowsWhatItShows) {
  // Scripts the simulated device: a set number of answers for the tone and for the meter, and
  // meter levels of which 0.4 is looked for below as "40%".
  device.edit_audio([](Json& a) {
    a["tests"] = {{"channel_test_answers", 3}, {"meter_answers", 4}};
    a["sources"][0]["meter_levels"] = {0.2, 0.4, 0.6};
  });
  auto held = std::make_shared<HeldWorkers>();
  open(tall_window);
  road = &kavo_test::install_action_road(*driver);
  app().select_section(SettingsSection::sound);
  // Swapped in after the page is chosen and before the next pump, so the start-up read is held
  // back and can be answered later, while the list is open.
  kavo_test::find_widget<AudioPane>(driver->root())->use_workers(WorkerStarter::holding(held));
  driver->pump();
  ASSERT_EQ(held->waiting(), 1U) << "the start-up read waits";

  const auto list = [&] { return dropdown("audio.output_device"); };
  ASSERT_NE(list(), nullptr);
  click_on(*list());
  ASSERT_TRUE(list()->is_open());
  driver->key(kavo_ui::KeyCode::ArrowDown);
  const auto highlighted = list()->highlighted();
  // The highlight is moved by key first, so that there is a state which a list built anew would
  // have to take over. The value is compared again after each source.
  ASSERT_EQ(highlighted, 1U);
  // The page's own idle frames, until it shows the text.
  const auto frames_until_shown = [&](std::string_view text) {
    // Looks before each step and gives up after 40 steps of 50 ms, which is two seconds of the
    // window's time.
    for (int frame = 0; frame < 40; ++frame) {
      if (kavo_test::shows(kavo_test::page_texts(driver->root()), text)) {
        return true;
      }
      driver->advance(std::chrono::milliseconds(50));
    }
    return false;
  };
  const auto sound = section_resource_id(SettingsSection::sound);

  struct Source {
    std::string_view name;
    std::function<void()> answer;
    // Nothing the page shows changed: the list is the same widget.
    bool page_stays;
  };
  const std::vector<Source> sources = {
      {"the start-up read answers",
       [&] {
         // Exactly one held job must run, the start-up read. A failed ASSERT leaves only this
         // function, so the checks in the loop below still run afterwards.
         ASSERT_EQ(held->run_all(), 1U);
         driver->pump();
       },
       true},
      {"a tone starts and ends",
       [&] {
         // The tone and the meter start on workers of the page's own.
         kavo_test::find_widget<AudioPane>(driver->root())->use_workers(WorkerStarter());
         EXPECT_EQ(agent(sound, "test-left", Json::object()), "succeeded: left speaker test started.");
         EXPECT_TRUE(frames_until_shown("Speaker test finished."));
       },
       false},
      {"the microphone meter steps",
       [&] {
         EXPECT_EQ(agent(sound, "microphone-meter", Json::object()),
                   "succeeded: Microphone level test started for eight seconds.");
         // Taken after the meter has started, because starting it may build the page; from here on
         // its steps may only change the existing one.
         const auto* started = list();
         EXPECT_TRUE(frames_until_shown("Input activity: 40%"));
         EXPECT_EQ(list(), started) << "a step of the meter builds no page";
         // The mark is compared as well as the address, since a new widget could be placed where
         // the old one was.
         EXPECT_EQ(list()->loop_mark(), started->loop_mark());
         EXPECT_TRUE(frames_until_shown("Microphone test finished; no audio was saved."));
       },
       false},
      {"an application starts playing",
       [&] {
         device.edit_audio([](Json& a) { a["playback_streams"].push_back({{"id", 93}, {"name", "Music"}}); });
         // No action is invoked here: time passes, and the page has to notice the new stream by
         // itself.
         driver->advance(std::chrono::seconds(2));
         EXPECT_TRUE(frames_until_shown("Music"));
       },
       false},
  };
  // The sources run one after another in the same window with the list opened once before the
  // loop, so each one also meets whatever the earlier ones left behind.
  for (const auto& source : sources) {
    SCOPED_TRACE(std::string(source.name));
    const auto mark = list()->loop_mark();
    source.answer();
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->is_open());
    EXPECT_EQ(list()->highlighted(), highlighted);
    // Only the source that changes nothing visible is held to the same mark. The others may build
    // the page again, as long as the list stays open with its highlight.
    if (source.page_stays) {
      EXPECT_EQ(list()->loop_mark(), mark) << "nothing shown changed: no page was built";
    }
  }
}

TEST_F(AudioRoad, AOneChannelOutputHasNoBalanceOrMono) {
  // Set before the window opens, so the page is built for a one-channel output from its first
  // read.
  device.edit_audio([](Json& a) { a["sinks"][0]["channels"] = 1; });
  open();
  app().select_section(SettingsSection::sound);
  driver->pump();
  const auto page = sound_page(driver->root());
  // "Input" directly after "Mute" is the point: on a two-channel output "Balance", "Mono audio"
  // and its explanation stand between them.
  EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + 5),
            (std::vector<std::string>{"Output", "Output device", "Volume", "Mute", "Input"}));
  EXPECT_FALSE(kavo_test::shows(kavo_test::page_texts(driver->root()), "Test speakers…"));
}

} // namespace
} // namespace settings::panes
