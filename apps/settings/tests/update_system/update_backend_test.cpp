/*
 * Checks the update backend from its small parsers up to whole operations. Tables cover how timer
 * output, standard error and the policy file are read. The fixture then runs the real backend
 * against a simulated device, where a change is made through one method and read back through
 * another, and faults show which error text reaches the caller. An unknown schedule or action has
 * to be refused before a command runs.
 */
#include "update_system/update_backend.hpp"

#include "update_system/image_status.hpp"
#include <kavo_test/update_device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
using kavo_test::UpdateDevice;

TEST(TimerProbeState, ReadsTheWordNotTheExitStatus) {
  struct Case {
    std::string output;
    std::optional<bool> state;
  };
  // "masked" and unknown words give no state instead of false, so the caller can tell "off" from
  // "not known". White space around the word is ignored, but its case counts.
  const std::vector<Case> cases = {
      {"enabled\n", true},
      {"enabled-runtime\n", true},
      {"  disabled \n", false},
      {"masked\n", std::nullopt},
      {"", std::nullopt},
      {"Enabled\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // "systemctl is-enabled" exits with a failure status for a disabled unit, so the status can't
    // tell a plain "disabled" from a failed command. Each word has to give the same state with
    // both.
    for (int status : {0, 1}) {
      EXPECT_EQ(timer_probe_state(CommandOutput{c.output, "", status}), c.state)
          << "\"" << c.output << "\" with status " << status;
    }
  }
  EXPECT_EQ(timer_probe_state(std::unexpected("systemctl command failed: timed out")), std::nullopt)
      << "a command that cannot run is not reported";
}

TEST(CommandFailureText, CleansCutsAndTrimsStandardError) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
  };
  // The cut comes before the trim. From 300 blanks and 300 letters the first 512 characters hold
  // 212 letters, and those remain. Trimming first would leave all 300.
  const std::vector<Case> cases = {
      {"escape sequences lose their escape character", "\x1b[31mFailed\x1b[0m to start", "[31mFailed[0m to start"},
      {"carriage returns go, tab and line feed stay", "line one\r\n\tline two\r\n", "line one\n\tline two"},
      {"invalid UTF-8 becomes one replacement character", "bad \xff\xfe byte", "bad \uFFFD\uFFFD byte"},
      {"cut after 512 characters", std::string(600, 'x'), std::string(512, 'x')},
      {"the limit counts characters", std::string(300, ' ') + std::string(300, 'e'), std::string(212, 'e')},
      {"trimmed at both ends", "\n  Access denied  \n", "Access denied"},
      {"nothing left", "\x1b\r\x07", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_failure_text(c.bytes), c.text) << c.name;
  }
}

TEST(UpdatePolicyFile, ReadsScheduleAndMeteredLines) {
  kavo_test::TempDir dir;
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::string schedule;
    bool metered;
  };
  // A line is split at its first equals sign, so "metered=allow=x" has the value "allow=x", which
  // does not allow anything. One broken byte discards the whole file, including the valid schedule
  // line before it.
  const std::vector<Case> cases = {
      {"blanks around key and value", " schedule = weekly \n", "Weekly", false},
      {"a capital S is another key", "Schedule=weekly\n", "System schedule", false},
      {"the last line wins", "schedule=daily\nschedule=weekly\n", "Weekly", false},
      {"metered allowed", "metered=allow\n", "System schedule", true},
      {"a second equals sign belongs to the value", "metered=allow=x\n", "System schedule", false},
      {"an unknown schedule value", "schedule=hourly\n", "System schedule", false},
      {"a line without equals sign is skipped", "schedule\nschedule=daily\n", "Daily", false},
      {"no comment syntax", "#schedule=daily\n", "System schedule", false},
      {"carriage returns are white space", "schedule=daily\r\nmetered=allow\r\n", "Daily", true},
      {"not UTF-8 is the empty policy", "schedule=daily\nmetered=allow\xff\n", "System schedule", false},
      {"a missing file is the empty policy", std::nullopt, "System schedule", false},
  };
  for (const auto& c : cases) {
    auto path = dir / "update-policy";
    // Without this, the missing-file case would read the file of the case before it.
    std::filesystem::remove(path);
    if (c.text) {
      kavo_test::write_file(path, *c.text);
    }
    auto policy = read_update_policy(path);
    EXPECT_EQ(schedule_label_of(policy), c.schedule) << c.name;
    EXPECT_EQ(metered_allowed_by(policy), c.metered) << c.name;
  }
}

// The device is declared first, so it exists before the backend is constructed and outlives it.
class SystemBackend : public ::testing::Test {
protected:
  UpdateDevice device;
  SystemUpdateBackend backend;
};

TEST_F(SystemBackend, AnUnknownScheduleRunsNothing) {
  device.clear_command_log();
  // Labels are matched exactly: "Daily" is a schedule, "daily" is not.
  EXPECT_EQ(backend.set_download_schedule("daily").error(), "unknown update schedule");
  // The action name is checked again one level down, so a caller that skips the labels can't start
  // an arbitrary policy unit.
  EXPECT_EQ(run_update_policy_action("schedule-hourly").error(), "invalid update policy action");
  EXPECT_TRUE(device.command_log().empty());
}

TEST_F(SystemBackend, FailuresWithoutStandardErrorFallBackToTheOperationsMessage) {
  // An empty text makes the command fail with nothing on standard error. The fault covers every
  // "systemctl start", so it reaches the policy, rollback and update services alike.
  device.fault("systemd.start", "");
  device.fault("systemd.disable", "");
  EXPECT_EQ(backend.set_metered_allowed(false).error(), "kavo-update-policy@metered-avoid.service failed");
  EXPECT_EQ(backend.roll_back().error(),
            "kavo-deployment-rollback.service failed; see journalctl -u kavo-deployment-rollback.service");
  EXPECT_EQ(backend.apply_update().error(), "update service failed; see its system journal");
  EXPECT_EQ(backend.set_automatic_updates(false).error(), "systemctl disable bootc-fetch-apply-updates.timer failed");
}

TEST_F(SystemBackend, FailuresWithStandardErrorReportIt) {
  device.fault("systemd.start", "Job for kavo-update-policy@schedule-daily.service failed.\r\n");
  device.fault("systemd.reboot", "");
  // The line break at the end of the fault's text is gone, as command_failure_text trims it.
  EXPECT_EQ(backend.set_download_schedule("Daily").error(),
            "Job for kavo-update-policy@schedule-daily.service failed.");
  EXPECT_EQ(reboot_system().error(), "") << "a refused reboot without standard error has an empty reason";
  // A refused reboot must not leave a request behind on the device.
  EXPECT_TRUE(device.updates()["reboot_requests"].empty());
}

TEST_F(SystemBackend, ChangesReachTheSimulatedDevice) {
  EXPECT_EQ(backend.download_schedule(), "System schedule");
  EXPECT_EQ(backend.metered_allowed(), false);
  ASSERT_TRUE(backend.set_download_schedule("Weekly"));
  EXPECT_EQ(backend.download_schedule(), "Weekly");
  ASSERT_TRUE(backend.set_metered_allowed(true));
  EXPECT_EQ(backend.metered_allowed(), true);

  EXPECT_EQ(backend.automatic_updates_enabled(), true);
  ASSERT_TRUE(backend.set_automatic_updates(false));
  EXPECT_EQ(backend.automatic_updates_enabled(), false);

  // Read before the update is applied, so the comparison does not depend on what applying does to
  // the offer.
  auto offered = device.updates()["offered_update"]["version"].get<std::string>();
  // The file does not exist on purpose: the staged version does not come from it, only the name
  // does.
  EXPECT_EQ(read_os_release_info(device.sandbox.dir / "no-os-release").staged, std::nullopt);
  ASSERT_TRUE(backend.apply_update());
  EXPECT_EQ(read_os_release_info(device.sandbox.dir / "no-os-release").staged, offered);

  ASSERT_TRUE(reboot_system());
  EXPECT_EQ(device.updates()["reboot_requests"].size(), 1u);
}

TEST_F(SystemBackend, RollingBackMakesThePreviousImageTheNextOne) {
  // A copy, so the rollback can't change the state it is compared with.
  auto before = device.updates()["status"]["status"];
  EXPECT_EQ(backend.rollback_target(), "ghcr.io/kavo-os/kavo:stable");
  ASSERT_TRUE(backend.roll_back());
  auto after = device.updates()["status"]["status"];
  // The two images change places, which means that a second rollback would have the former one as
  // its target.
  EXPECT_EQ(after["booted"], before["rollback"]);
  EXPECT_EQ(after["rollback"], before["booted"]);

  device.edit([](Json& d) { d["updates"]["status"]["status"]["rollback"] = nullptr; });
  EXPECT_EQ(backend.rollback_target(), std::nullopt);
  // The reason comes from the failed command here. The general text that points to journalctl is
  // for failures that say nothing.
  EXPECT_EQ(backend.roll_back().error(), "error: No rollback available");
}

TEST_F(SystemBackend, ACommandThatCannotRunNamesTheProgram) {
  // The program's name is put before the reason, in the same form as "systemctl command failed:
  // timed out" above.
  auto ran = run_system_command("useradd", {"mallory"}, probe_time_limit);
  EXPECT_EQ(ran.error(), "useradd command failed: \"useradd\" is not a tool of this device");
}

} // namespace
} // namespace settings
