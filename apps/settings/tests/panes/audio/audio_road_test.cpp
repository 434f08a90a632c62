// The Sound pane in the window: the published Sound actions carried out
// through the root's start entry point, as an agent's request travels, and
// the page they leave behind.

#include "audio_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_resources/sound_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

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
  return std::vector<std::string>(output, texts.end());
}

class AudioRoad : public ::testing::Test {
protected:
  void open() {
    auto opened = Driver::open(settings_launch_description());
    ASSERT_TRUE(opened) << opened.error();
    driver = std::move(*opened);
    driver->run_frame();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }

  // Invokes the Sound action as the agent road does and reports its end.
  std::string invoke(std::string_view action, const Json& args) {
    return kavo_test::run_published_action(
        *driver, sound_section(), action, args, ++tickets, kavo_test::worker_patience);
  }

  AudioDevice device;
  std::unique_ptr<Driver> driver;
  std::uint64_t tickets = 0;
};

TEST_F(AudioRoad, ThePublishedActionsChangeTheDeviceAndThePage) {
  open();
  EXPECT_EQ(invoke("volume", Json{{"value", 0.3}}), "succeeded: Output volume set to 30%.");
  EXPECT_EQ(device.audio()["sinks"][0]["volume"], 0.3);
  EXPECT_EQ(invoke("muted", Json{{"value", true}}), "succeeded: Output muted.");
  EXPECT_EQ(device.audio()["sinks"][0]["muted"], true);
  EXPECT_EQ(invoke("input-volume", Json{{"value", 0.46}}), "succeeded: Input level set to 46%.");
  EXPECT_EQ(device.last_wpctl_args("set-volume"), (Json{"set-volume", "@DEFAULT_AUDIO_SOURCE@", "0.46"}));
  EXPECT_EQ(invoke("balance", Json{{"value", 0.25}}), "succeeded: Output balance set to 25%.");
  EXPECT_EQ(device.settings()["audio"]["balance"], 0.25);
  EXPECT_EQ(invoke("mono", Json{{"value", true}}), "succeeded: Mono output enabled.");
  EXPECT_EQ(invoke("volume", Json{{"value", 0.3}}), "succeeded: Output volume set to 30%.") << "a value that holds";
  driver->run_frame();
  const auto page = sound_page(driver->root());
  EXPECT_NE(std::find(page.begin(), page.end(), "Mono output is active for this desktop session."), page.end());
}

TEST_F(AudioRoad, TheSpeakerTestActionsShowAndPlayTheirTones) {
  open();
  EXPECT_EQ(invoke("diagnostics", Json::object()), "succeeded: Speaker diagnostics shown.");
  driver->pump();
  auto page = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(page, "Hide speaker test"));
  EXPECT_TRUE(kavo_test::shows(page, "Left") && kavo_test::shows(page, "Right"));
  EXPECT_EQ(invoke("test-left", Json::object()), "succeeded: left speaker test started.");
  driver->pump();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(driver->root()), "Playing a short left-channel tone…"));
  EXPECT_EQ(invoke("test-right", Json::object()), "succeeded: right speaker test started.");
  EXPECT_EQ(invoke("diagnostics", Json::object()), "succeeded: Speaker diagnostics hidden.");
  driver->pump();
  page = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(page, "Test speakers…"));
  EXPECT_FALSE(kavo_test::shows(page, "Left"));
  EXPECT_EQ(invoke("microphone-meter", Json::object()), "succeeded: Microphone level test started for eight seconds.");
  driver->pump();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(driver->root()), "Stop test"));
  EXPECT_EQ(invoke("microphone-meter", Json::object()), "succeeded: Microphone test stopped; no audio was saved.");
}

TEST_F(AudioRoad, AFailingVolumeIsReportedOnThePage) {
  device.fault("audio.set_volume", "Connection refused");
  open();
  logging::Capture events;
  EXPECT_EQ(invoke("volume", Json{{"value", 0.3}}), "failed: Output volume could not be changed: Connection refused");
  driver->run_frame();
  const auto page = sound_page(driver->root());
  EXPECT_NE(std::find(page.begin(), page.end(), "Volume could not be changed: Connection refused"), page.end());
  ASSERT_EQ(events.with_message("audio pane dispatch failed").size(), 1U);
}

TEST_F(AudioRoad, TheSoundPageShowsItsCards) {
  open();
  app().select_section(SettingsSection::sound);
  driver->pump();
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
  const auto buttons = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(buttons, "Test speakers…"));
  EXPECT_TRUE(kavo_test::shows(buttons, "Test microphone"));
  if (const char* shot = std::getenv("KAVO_SOUND_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
  EXPECT_EQ(driver->pump(), 0U) << "an idle Sound page settles";
}

TEST_F(AudioRoad, AOneChannelOutputHasNoBalanceOrMono) {
  device.edit_audio([](Json& a) { a["sinks"][0]["channels"] = 1; });
  open();
  app().select_section(SettingsSection::sound);
  driver->pump();
  const auto page = sound_page(driver->root());
  EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + 5),
            (std::vector<std::string>{"Output", "Output device", "Volume", "Mute", "Input"}));
  EXPECT_FALSE(kavo_test::shows(kavo_test::page_texts(driver->root()), "Test speakers…"));
}

} // namespace
} // namespace settings::panes
