/*
 * Checks the firmware service: listing updates and history, and installing updates as a stream of
 * events. The device document holds a script of install steps, and starting an installation plays
 * them into a channel that the tests drain until it closes. Only a finished installation moves the
 * updates into the history; a failure or an early close leaves the section as it was. Further
 * tests cover a listener driven by wake calls, scripted faults, and the refusal of updates that
 * need AC power while the battery discharges.
 */
#include <os_actions/firmware.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

using namespace os_actions::firmware;
using sim::Json;

namespace {

const Json update_entry = {{"name", "System Firmware"}, {"current_version", "0.1.12"}, {"offered_version", "0.1.14"}};

// Builds a device with one pending update and one older history entry. The install argument is the
// list of steps to play; faults is empty unless a test passes some.
Json firmware_device(const Json& install, const Json& faults = Json::object()) {
  return {{"firmware",
           {{"updates", {update_entry}},
            {"history", {{{"name", "Touchpad"}, {"state", "success"}}}},
            {"install", install}}},
          {"faults", faults}};
}

Json stored_firmware(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["firmware"];
}

// Every event of the stream until it closes; the installer's thread runs the
// script without delays, so this ends.
std::vector<FirmwareInstallEvent> played(channel::Receiver<FirmwareInstallEvent>& events) {
  std::vector<FirmwareInstallEvent> seen;
  while (auto event = events.recv()) {
    seen.push_back(std::move(*event));
  }
  return seen;
}

} // namespace

TEST(FirmwareService, ADeviceWithoutAnUpdateListRunsNoFirmwareDaemon) {
  kavo_test::XdgSandbox sandbox;
  // The section exists and even has a history, but without an updates member the service counts as
  // absent. An empty updates list is different and is a valid answer.
  kavo_test::write_device(sandbox, Json{{"firmware", {{"history", Json::array()}}}}.dump());
  const std::string text = "the firmware service is not available";
  EXPECT_EQ(refresh_firmware_metadata().error(), text);
  EXPECT_EQ(get_firmware_updates().error(), text);
  EXPECT_EQ(get_firmware_history().error(), text);
  // The list passed here is not empty, so the refusal comes from the absent service and not from
  // having nothing to install.
  EXPECT_EQ(start_firmware_install({FirmwareUpdate{"System Firmware", {}, {}, {}, {}}}).error(), text);
}

TEST(FirmwareService, AFinishedInstallationMovesTheUpdatesIntoTheHistory) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          firmware_device({{{"preparing", 1}},
                                           {{"progress", "Writing…"}, {"percent", 50}},
                                           {{"finished", true}, {"restart_required", true}}})
                              .dump());
  auto events = start_firmware_install(*get_firmware_updates());
  ASSERT_TRUE(events) << events.error();
  // The store is looked at only after the stream has closed, because the installer works on a
  // thread of its own. The checks below rely on its changes being made by then.
  const auto seen = played(*events);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(std::get<install_event::Preparing>(seen[0]).count, 1u);
  EXPECT_EQ(std::get<install_event::Progress>(seen[1]).percent, 50);
  EXPECT_TRUE(std::get<install_event::Finished>(seen[2]).restart_required);
  // The list is now empty but still present, so the call succeeds; a missing list would give the
  // unavailable error.
  EXPECT_EQ(get_firmware_updates(), std::vector<FirmwareUpdate>{});
  auto history = get_firmware_history();
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  // The new entry goes in front of the older Touchpad one and takes its two versions from the
  // update, from 0.1.12 to 0.1.14.
  EXPECT_EQ((*history)[0], (FirmwareHistoryEntry{"System Firmware", "success", "0.1.12", "0.1.14", std::nullopt}));
}

TEST(FirmwareService, AnInstallationThatDoesNotFinishChangesNothing) {
  // A failure is itself delivered as an event, so one progress step and one failure make 2. A
  // script that just ends adds no event of its own, so the single progress step makes 1.
  const struct {
    std::string name;
    Json install;
    std::size_t events;
  } cases[] = {
      {"a failure", {{{"progress", "Writing…"}, {"percent", 10}}, {{"failed", "flash write error"}}}, 2},
      {"a stream that closes early", {{{"progress", "Writing…"}, {"percent", 10}}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, firmware_device(c.install).dump());
    const auto before = stored_firmware(sandbox);
    auto events = start_firmware_install(*get_firmware_updates());
    ASSERT_TRUE(events);
    EXPECT_EQ(played(*events).size(), c.events);
    EXPECT_EQ(stored_firmware(sandbox), before);
  }
}

TEST(FirmwareService, AListenerWokenOnlyByTheInstallerSeesEveryEventAndTheEnd) {
  const struct {
    std::string name;
    Json install;
    std::size_t events;
  } cases[] = {
      {"a finished installation", {{{"preparing", 1}}, {{"finished", true}, {"restart_required", false}}}, 2},
      {"a stream that closes early", {{{"progress", "Writing…"}, {"percent", 10}}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, firmware_device(c.install).dump());
    // The installer's thread may still use the wake function after this scope moves on, so the
    // semaphore is shared and the lambda holds its own reference.
    auto woken = std::make_shared<std::counting_semaphore<>>(0);
    auto events = start_firmware_install(*get_firmware_updates(), [woken] { woken->release(); });
    ASSERT_TRUE(events);
    // Polls only after a wake, as the window's loop does.
    std::size_t seen = 0;
    bool closed = false;
    while (!closed) {
      // This blocks until the installer wakes the listener. The loop can end only if a wake also
      // follows the closing of the stream; without it the test would hang here.
      woken->acquire();
      // One wake may stand for several events, so the channel is emptied each time. A later wake
      // that finds nothing new does no harm: the inner loop ends at once and the listener waits
      // again.
      while (true) {
        auto event = events->try_recv();
        if (event) {
          ++seen;
          continue;
        }
        // An empty channel and a closed one both give no event; only the closed one ends the outer
        // loop.
        closed = event.error() == channel::TryRecvError::disconnected;
        break;
      }
    }
    EXPECT_EQ(seen, c.events);
  }
}

TEST(FirmwareService, EachCallFailsWithItsFaultAndAnEmptyListIsNotInstalled) {
  const struct {
    std::string fault;
    std::function<std::string()> call;
  } calls[] = {
      {"refresh_firmware_metadata", [] { return refresh_firmware_metadata().error(); }},
      {"get_firmware_updates", [] { return get_firmware_updates().error(); }},
      {"get_firmware_history", [] { return get_firmware_history().error(); }},
      {"start_firmware_install",
       [] {
         return start_firmware_install({FirmwareUpdate{"System Firmware", {}, {}, {}, {}}}).error();
       }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.fault);
    kavo_test::XdgSandbox sandbox;
    // Only the fault of the call under test is scripted, under the same name as the function.
    kavo_test::write_device(sandbox, firmware_device(Json::array(), {{"firmware." + c.fault, "E"}}).dump());
    EXPECT_EQ(c.call(), "E");
  }
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, firmware_device(Json::array()).dump());
  // The service is present and has an update to offer, so the error comes from the empty request
  // alone.
  EXPECT_EQ(start_firmware_install({}).error(), "no firmware updates to install");
  kavo_test::write_device(sandbox, Json{{"firmware", {{"available", false}}}}.dump());
  EXPECT_EQ(get_firmware_updates().error(), "the firmware service is not available");
}

TEST(FirmwareService, AnUpdateThatNeedsACIsRefusedWhileTheBatteryDischarges) {
  const std::string refusal = "the device is running on battery; connect the AC adapter to install System Firmware";
  // The AC requirement is listed second, so a check that looked at just the first prerequisite
  // would miss it.
  const Json needs_ac = {{"name", "System Firmware"},
                         {"prerequisites", {"Keep the lid open", "Connect the AC adapter"}},
                         {"current_version", "0.1.12"},
                         {"offered_version", "0.1.14"}};
  const Json no_prerequisite = update_entry;
  auto battery = [](bool present, std::string state) {
    return Json{{"battery", {{"present", present}, {"state", std::move(state)}}}};
  };
  // A refusal takes three things together: the update asks for the AC adapter, a battery is
  // present, and its state is discharging. Each allowed row breaks one of them. A battery that is
  // not charging still counts as being on AC, and one marked absent is ignored whatever its state
  // says. An empty refused means the installation must run.
  const struct {
    std::string name;
    Json update;
    Json power;
    std::optional<std::string> refused;
  } cases[] = {
      {"on battery", needs_ac, battery(true, "discharging"), refusal},
      {"charging", needs_ac, battery(true, "charging"), std::nullopt},
      {"full on AC", needs_ac, battery(true, "full"), std::nullopt},
      {"held below its limit on AC", needs_ac, battery(true, "not-charging"), std::nullopt},
      {"no battery at all", needs_ac, Json::object(), std::nullopt},
      {"a battery that is not there", needs_ac, battery(false, "discharging"), std::nullopt},
      {"no AC prerequisite, on battery", no_prerequisite, battery(true, "discharging"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    // The script has a single finishing step, so an installation that is allowed yields exactly
    // one event and then closes.
    auto device = firmware_device({{{"finished", true}, {"restart_required", false}}});
    device["firmware"]["updates"] = Json::array({c.update});
    device["power"] = c.power;
    kavo_test::write_device(sandbox, device.dump());
    const auto before = stored_firmware(sandbox);
    // The caller's copy without prerequisites changes nothing: the daemon
    // knows its own updates.
    auto events = start_firmware_install({FirmwareUpdate{"System Firmware", {}, {}, {}, {}}});
    if (c.refused) {
      ASSERT_FALSE(events);
      EXPECT_EQ(events.error(), *c.refused);
      EXPECT_EQ(stored_firmware(sandbox), before) << "nothing moves to the history";
    } else {
      ASSERT_TRUE(events) << events.error();
      // Playing the stream to its end comes before the history check, since the update is moved by
      // the installer while it runs.
      EXPECT_EQ(played(*events).size(), 1U);
      EXPECT_EQ(stored_firmware(sandbox)["history"][0]["name"], "System Firmware");
    }
  }
}
