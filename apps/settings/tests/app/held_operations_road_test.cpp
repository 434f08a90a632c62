// An operation outlives its page: with the disk holding every write, an
// agent's change whose page is replaced while its write waits is answered as
// what was done once the write and the system step after it have ended, and
// a new page of the section shows the outcome. "Pane closed" is answered
// only when nothing was done.

#include "actions/section_open.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <sim/device_store.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
using kavo_ui::RoadOutcome;

constexpr std::string_view held_disk_failure = "the disk is full";

class HeldOperationsRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    kavo_test::write_device(sandbox, sim::default_document().dump(2));
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1800, 1.0}));
    driver->pump();
  }

  Json device() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }

  std::string invoke(SettingsSection section, std::string_view action, const Json& args) {
    auto ticket = road->invoke(driver->loop(), section_resource_id(section), action, kavo_actions::ActionArgs{args});
    EXPECT_TRUE(ticket) << ticket.error().display();
    return ticket.value_or("");
  }

  std::optional<RoadOutcome> polled(const std::string& ticket) {
    auto outcome = road->poll(driver->loop(), ticket, false);
    return outcome ? *outcome : std::nullopt;
  }

  // "kind: message" once the invocation has ended, the workers included.
  std::string outcome_of(const std::string& ticket) {
    auto outcome = kavo_test::poll_frames(
        *driver, [&] { return polled(ticket); }, kavo_test::worker_patience);
    if (!outcome) {
      return "no outcome";
    }
    return std::string(kavo_ui::outcome_kind_name(outcome->kind)) + ": " + outcome->message;
  }

  // Waits until the disk holds `writes` writes, then shows another section,
  // as another agent or the person would.
  void replace_page_while_written(std::size_t writes) {
    // The page may first read the system on a worker.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return disk->written().size() >= writes; }))
        << "the change is being written";
    ASSERT_FALSE(disk->waited_on_owner()) << "the window's thread never writes";
    app().section_request_cell().publish(SettingsSection::displays);
    run_frames(2);
    ASSERT_EQ(app().current_section(), SettingsSection::displays);
  }

  // Lets the held writes land (or fail) and the window finish them.
  void let_the_disk_go() {
    disk->open();
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  }

  SettingsPrefs stored_prefs() const {
    return SettingsPrefs::parse(stored_file::read(*settings_json_path()).value_or(""));
  }

  void switch_output_while_the_page_is_replaced(bool disk_fails, const std::string& answer, const std::string& output);

  kavo_test::XdgSandbox sandbox;
  std::optional<kavo_test::SlowDisk> disk;
};

std::optional<std::string> shown_default_output(const Json& device) {
  for (const auto& sink : device["audio"]["sinks"]) {
    if (sink.value("is_default", false)) {
      return sink.value("description", "");
    }
  }
  return std::nullopt;
}

// Chooses the output as an agent, replaces the page while the choice is
// being stored, opens Sound again and lets the disk go. The answer is given
// as its beginning and its end, split at "|" (the reason names the file).
void HeldOperationsRoad::switch_output_while_the_page_is_replaced(bool disk_fails,
                                                                  const std::string& answer,
                                                                  const std::string& output) {
  app().select_section(SettingsSection::sound);
  driver->pump();
  disk.emplace();
  if (disk_fails) {
    disk->fail_with(std::string(held_disk_failure));
  }
  const auto ticket = invoke(SettingsSection::sound, "output-device", Json{{"choice", "Wireless Headphones"}});
  replace_page_while_written(1);
  EXPECT_FALSE(polled(ticket)) << "not answered while its write waits";
  // A new Sound page while the switch is still held.
  app().section_request_cell().publish(SettingsSection::sound);
  run_frames(2);

  let_the_disk_go();
  const auto answered = outcome_of(ticket);
  EXPECT_TRUE(answered.starts_with(answer.substr(0, answer.find('|'))) &&
              answered.ends_with(answer.substr(answer.find('|') + 1)))
      << answered;
  EXPECT_EQ(shown_default_output(device()), output) << "the answer is what the device did";
  EXPECT_EQ(stored_prefs().audio.output_device.value_or("Built-in Audio Analog Stereo"), output)
      << "and what is stored";
  EXPECT_TRUE(kavo_test::run_until(*driver, [&] {
    const auto* chooser = kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), "audio.output_device");
    return chooser != nullptr && chooser->selected() == output;
  })) << "the new page shows the outcome";
}

TEST_F(HeldOperationsRoad, AnOutputWhoseChoiceLandsIsSwitchedThoughItsPageWasReplaced) {
  switch_output_while_the_page_is_replaced(false, "succeeded: Audio output device changed.|", "Wireless Headphones");
}

TEST_F(HeldOperationsRoad, AnOutputWhoseChoiceIsNotStoredIsNeitherSwitchedNorStored) {
  switch_output_while_the_page_is_replaced(true,
                                           "failed: The setting could not be saved: |" + std::string(held_disk_failure),
                                           "Built-in Audio Analog Stereo");
}

// The window closes while the output's choice is still being stored: once
// it lands, the switch that carries it to the device runs within the close's
// bound, so the stored choice and the device agree afterwards.
TEST_F(HeldOperationsRoad, AnOutputChosenAsTheWindowClosesIsSwitchedOnceItsChoiceLands) {
  app().select_section(SettingsSection::sound);
  driver->pump();
  disk.emplace();
  (void)invoke(SettingsSection::sound, "output-device", Json{{"choice", "Wireless Headphones"}});
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return disk->written().size() >= 1; }));
  driver->surface().request_close();
  driver->pump();
  ASSERT_TRUE(driver->surface().closed());
  driver->advance(kavo_ui::FrameLoopOptions{}.close_patience);
  EXPECT_FALSE(driver->loop().run_ended()) << "the run ended before the change was carried out";

  disk->open();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return driver->loop().run_ended(); }));
  EXPECT_EQ(stored_prefs().audio.output_device, "Wireless Headphones");
  EXPECT_EQ(shown_default_output(device()), "Wireless Headphones") << "the device agrees with what is stored";
}

TEST_F(HeldOperationsRoad, AnAutomaticTimerChoiceIsCarriedOutAndAnsweredThoughItsPageWasReplaced) {
  struct Case {
    const char* name;
    bool disk_fails;
    std::string answer;
    std::string timer;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"the choice lands", false, "succeeded: automatic-update timer changed|", "disabled", false},
      {"the choice is not stored",
       true,
       "failed: The setting could not be saved: |" + std::string(held_disk_failure),
       "enabled",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(*settings_json_path());
    kavo_test::write_device(sandbox, sim::default_document().dump(2));
    app().select_section(SettingsSection::updates);
    driver->pump();
    disk.emplace();
    if (c.disk_fails) {
      disk->fail_with(std::string(held_disk_failure));
    }
    const auto ticket = invoke(SettingsSection::updates, "automatic", Json{{"value", false}});
    replace_page_while_written(1);
    EXPECT_FALSE(polled(ticket)) << "not answered while its write waits";
    let_the_disk_go();
    const auto answered = outcome_of(ticket);
    EXPECT_TRUE(answered.starts_with(c.answer.substr(0, c.answer.find('|'))) &&
                answered.ends_with(c.answer.substr(c.answer.find('|') + 1)))
        << answered;
    EXPECT_EQ(device()["systemd"]["units"]["bootc-fetch-apply-updates.timer"]["unit_file_state"], c.timer)
        << "the timer is what the answer says";
    EXPECT_EQ(stored_prefs().updates.auto_, c.stored) << "and so is the stored choice";
    disk.reset();
  }
}

// A change set aside while its write waits is still told as running by the
// window's state, also once a later operation has ended.
TEST_F(HeldOperationsRoad, AChangeSetAsideWhileItsWriteWaitsIsToldAsRunning) {
  auto status = [&] { return Json::parse(app().get_state().value_or("{}")).value("status", ""); };
  app().select_section(SettingsSection::devices_sync);
  driver->pump();
  disk.emplace();
  const auto held = invoke(SettingsSection::devices_sync, "continuity-media", Json{{"value", true}});
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return disk->written().size() >= 1; }));
  const auto running = status();
  ASSERT_NE(running, "");

  const auto quick = invoke(SettingsSection::network, "enable-airplane-mode", Json::object());
  EXPECT_EQ(outcome_of(quick), "succeeded: airplane enabled.");
  EXPECT_EQ(status(), running);
  let_the_disk_go();
  EXPECT_EQ(outcome_of(held), "succeeded: Device & Sync settings saved on this device");
  EXPECT_NE(status(), running);
}

// Several agents' Continuity changes while each one's write waits: the
// runner takes every one, they are stored in the order asked, each is
// answered once its write and its apply ended, and a member edited by hand
// while the page was shown is kept.
TEST_F(HeldOperationsRoad, QueuedContinuityChangesAreAllTakenAndStoredInOrder) {
  app().select_section(SettingsSection::devices_sync);
  driver->pump();
  const auto store = sandbox.config / "kavo" / "settings-store.json";
  kavo_test::write_file(store, R"({"continuity": {"notifications": true}})");
  disk.emplace();
  std::vector<std::string> tickets;
  for (const auto& [action, value] : std::vector<std::pair<std::string, bool>>{
           {"continuity-media", true}, {"continuity-clipboard", true}, {"continuity-media", false}}) {
    tickets.push_back(invoke(SettingsSection::devices_sync, action, Json{{"value", value}}));
    run_frames(2);
  }
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return disk->written().size() >= 1; }));
  for (const auto& ticket : tickets) {
    EXPECT_FALSE(polled(ticket)) << "none is answered while the writes wait";
  }
  let_the_disk_go();
  for (const auto& ticket : tickets) {
    EXPECT_EQ(outcome_of(ticket), "succeeded: Device & Sync settings saved on this device");
  }
  const auto stored = Json::parse(kavo_test::read_file(store))["continuity"];
  EXPECT_EQ(stored["notifications"], true) << "the member edited by hand is kept";
  EXPECT_EQ(stored["clipboard"], true);
  EXPECT_EQ(stored["media"], false) << "the last change asked is the one stored";
  ASSERT_EQ(stored["audit"].size(), 3U);
  EXPECT_EQ(stored["audit"][0]["capability"], "media");
  EXPECT_EQ(stored["audit"][1]["capability"], "clipboard");
  EXPECT_EQ(stored["audit"][2]["enabled"], false);
}

} // namespace
} // namespace settings
