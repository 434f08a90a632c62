// Held operations with the disk holding every write: a choice made as the
// window closes still reaches the system once it lands, a change set aside
// is told as running, and queued changes are stored in order. (Each kind
// with its page replaced is asked by the table of operation kinds.)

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
#include <kavo_test/workers.hpp>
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
    return kavo_test::peek_outcome(*driver, *road, ticket);
  }

  // "kind: message" once the invocation has ended, the workers included.
  std::string outcome_of(const std::string& ticket) {
    return kavo_test::outcome_text(*driver, *road, ticket, kavo_test::worker_patience);
  }

  // Lets the held writes land (or fail) and the window finish them.
  void let_the_disk_go() {
    disk->open();
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  }

  SettingsPrefs stored_prefs() const {
    return SettingsPrefs::parse(stored_file::read(*settings_json_path()).value_or(""));
  }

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
