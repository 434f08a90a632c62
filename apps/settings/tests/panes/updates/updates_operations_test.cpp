// Update operations through the root's start and poll entry points, carried
// out by the Updates pane on a simulated device, as an agent's request or a
// click travels.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/updates/updates_pane.hpp"
#include "update_system/update_backend.hpp"
#include <kavo_test/section_window.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>

#include <kavo_test/operation_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace settings::panes {
namespace {

using kavo_ui::CompletionRecord;
using kavo_ui::OperationClass;
using kavo_ui::StartOutcome;
using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;
using kavo_test::UpdateDevice;

// Sends update operations through a window on a simulated device and checks the answer text, the
// commands in the device's log and the files left behind. The fixture opens Updates before the
// test body, so a test starts from a page whose status read is over. A JSON payload goes through
// run, which waits for the final record; the check test calls start and poll itself, because it
// must act while the operation is still running. Repeated requests rely on the device and the pane
// keeping their state within one test.
class UpdateOperations : public kavo_test::SectionWindow {
protected:
  // The body runs after the members are built, so device is in place before the window opens.
  UpdateOperations() {
    open_window();
    open_updates();
  }

  // Updates is open, and its status read has answered.
  void open_updates() {
    dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::updates);
    driver->run_frame();
    // The read is answered later, so frames are run until a pane exists and has stopped reading.
    EXPECT_TRUE(kavo_test::run_until(*driver, [this] {
      const auto* pane = kavo_test::find_widget<UpdatesPane>(driver->root());
      return pane != nullptr && !pane->reading_status();
    }));
  }

  // Starts the operation, lets the pane carry it out, and reports how it ended.
  std::string run(std::string_view payload) {
    // The counter is raised before use: the first call gets ticket 1, the next 2.
    return kavo_test::run_operation(*driver,
                                    Driver::ticket(++tickets),
                                    OperationClass::Effect,
                                    "settings.update-operation",
                                    payload,
                                    kavo_test::worker_patience);
  }
  // Counts entries equal to the whole command; the same command with other arguments adds nothing.
  long log_count(std::string_view command) const {
    auto log = device.command_log();
    return std::count(log.begin(), log.end(), std::string(command));
  }

  UpdateDevice device;
  std::uint64_t tickets = 0;
};

TEST_F(UpdateOperations, ScheduleChangesOnceAndRefusesWhatIsNotOffered) {
  EXPECT_EQ(run(R"({"SetSchedule":{"schedule":"Daily"}})"), "succeeded: update schedule changed");
  EXPECT_EQ(kavo_test::read_file(update_policy_path()), "schedule=daily\n");
  // Taken after the first change, so the commands of that change do not count against the repeat.
  auto runs = device.command_log().size();
  EXPECT_EQ(run(R"({"SetSchedule":{"schedule":"Daily"}})"), "succeeded: update schedule was already selected");
  EXPECT_EQ(device.command_log().size(), runs) << "an answered request runs no command";
  // Through the root the refusal reads "rejected"; handed straight to the pane, the same schedule
  // ends as "failed".
  EXPECT_EQ(run(R"({"SetSchedule":{"schedule":"Hourly"}})"), "rejected: unsupported update schedule");
}

TEST_F(UpdateOperations, ARestartIsRequestedOnce) {
  EXPECT_EQ(run(R"("Restart")"), "succeeded: restart command accepted by the system");
  EXPECT_EQ(device.updates()["reboot_requests"].size(), 1u);
  EXPECT_EQ(run(R"("Restart")"), "failed: A restart has already been requested.");
  EXPECT_EQ(log_count("systemctl reboot"), 1);
}

TEST_F(UpdateOperations, ATimerThatIgnoresTheChangeIsReportedAndTriedAgain) {
  device.edit([](Json& d) { d["updates"]["timer_change_ignored"] = true; });
  const std::string disable = "systemctl disable --now bootc-fetch-apply-updates.timer";
  EXPECT_EQ(run(R"({"SetAutomatic":{"enabled":false}})"),
            "failed: the system did not accept the automatic-update timer change");
  EXPECT_EQ(Json::parse(kavo_test::read_file(device.sandbox.config / "kavo" / "settings.json"))["updates"]["auto"],
            true);
  EXPECT_EQ(run(R"({"SetAutomatic":{"enabled":false}})"),
            "failed: the system did not accept the automatic-update timer change");
  // Two attempts, two commands: a failed change is not taken for the current choice, so the second
  // is not answered as already selected.
  EXPECT_EQ(log_count(disable), 2);
}

TEST_F(UpdateOperations, ARollbackWithoutReviewRunsAtOnce) {
  EXPECT_EQ(run(R"("Rollback")"), "succeeded: previous system image selected for next boot");
  EXPECT_EQ(log_count("systemctl start --wait kavo-deployment-rollback.service"), 1);
}

// The check is the window's: its page may go, and it is answered as done
// with the time of the check stored.
TEST_F(UpdateOperations, ACheckWhosePageWentIsAnsweredOnceItsTimeIsStored) {
  // The hold keeps the check running while the test leaves the page.
  device.edit([](Json& d) { d["holds"]["updates.stage_update"] = true; });
  // The counter stays at 0 here, so the run at the end passes 1 again, after this ticket's record
  // has been polled.
  auto ticket = Driver::ticket(1);
  ASSERT_EQ(driver->start(ticket, OperationClass::Effect, "settings.update-operation", R"("Check")"),
            StartOutcome::accepted());
  driver->run_frame();
  dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::about);
  driver->run_frame();
  EXPECT_EQ(driver->poll(ticket), std::nullopt) << "the check is still running";
  device.edit([](Json& d) { d["holds"]["updates.stage_update"] = false; });
  auto record = kavo_test::poll_frames(
      *driver, [&] { return driver->poll(ticket); }, kavo_test::worker_patience);
  ASSERT_TRUE(record);
  const auto* done = std::get_if<CompletionRecord::Succeeded>(&record->outcome);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->output, "update check finished");
  const auto stored =
      Json::parse(kavo_test::read_file(device.sandbox.config / "kavo" / "settings.json"))["updates"]["last_checked"];
  // Checked first, because get<std::string>() throws on a value that is not a string.
  ASSERT_TRUE(stored.is_string());
  open_updates();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(driver->root()), stored.get<std::string>()))
      << "the new page shows the time of the check";
  EXPECT_EQ(run(R"({"SetSchedule":{"schedule":"Weekly"}})"), "succeeded: update schedule changed")
      << "the runner takes the next operation";
}

} // namespace
} // namespace settings::panes
