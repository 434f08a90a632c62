/*
 * Checks how os-release text, journal output and command results become the values shown for the
 * system image, and which commands the update code runs. Tests that need a system create an
 * UpdateDevice first, change its state or give a command a fault, and then call the application's
 * own functions. The device logs the commands it receives, so a test can compare them exactly.
 * Failures are expected to end in fallback values, not in errors.
 */
#include "update_system/image_status.hpp"

#include "update_system/update_backend.hpp"
#include <kavo_test/update_device.hpp>

#include <kavo_test/decoy_tools.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
using kavo_test::UpdateDevice;

TEST(OsReleaseName, TakesTheFirstNonEmptyPrettyName) {
  UpdateDevice device;
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::string pretty;
  };
  // "Kavo (Fedora bootc)" is the fallback when no usable name is found. Quotes are removed in
  // layers, so "\"''\"" ends up empty and counts as no name. A byte that is not UTF-8 leads to the
  // fallback as well, not to a repaired name.
  const std::vector<Case> cases = {
      {"double quotes", "NAME=Kavo\nPRETTY_NAME=\"Kavo 42 (Workstation)\"\n", "Kavo 42 (Workstation)"},
      {"single quotes inside double quotes", "PRETTY_NAME=\"'Kavo'\"\n", "Kavo"},
      {"blanks around the line", "   PRETTY_NAME=Kavo Edge  \n", "Kavo Edge"},
      {"an empty first one is skipped", "PRETTY_NAME=\"\"\nPRETTY_NAME=\"Kavo 43\"\n", "Kavo 43"},
      {"empty after quote removal", "PRETTY_NAME=\"''\"\n", "Kavo (Fedora bootc)"},
      {"no such key", "NAME=Kavo\nVERSION_ID=42\n", "Kavo (Fedora bootc)"},
      {"not UTF-8", "PRETTY_NAME=Kavo \xff\n", "Kavo (Fedora bootc)"},
      {"no file", std::nullopt, "Kavo (Fedora bootc)"},
  };
  auto path = device.sandbox.dir / "os-release";
  for (const auto& c : cases) {
    // The file of the previous case has to go, or the "no file" case would read that one.
    std::filesystem::remove(path);
    if (c.text) {
      kavo_test::write_file(path, *c.text);
    }
    EXPECT_EQ(read_os_release_info(path).name, c.pretty) << c.name;
  }
}

TEST(JournalLines, KeepsPrintableLinesAndDropsNoEntries) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> lines;
  };
  // Unlike the os-release name, a journal line with a broken byte is repaired and kept. A line of
  // blanks is dropped, yet the blanks around "one" survive, so the blank check must not trim what
  // it keeps. The cut turns 230 characters into 220.
  const std::vector<Case> cases = {
      {"only no entries", "-- No entries --\n", {}},
      {"an escape keeps its printable characters", "a \x1b[1mbold\x1b[0m\n", {"a [1mbold[0m"}},
      {"tabs and carriage returns go", "x\ty\r\n", {"xy"}},
      {"blank lines go, others stay untrimmed", "  one \n \n\ntwo\n", {"  one ", "two"}},
      {"cut at 220 characters", std::string(230, 'j') + "\n", {std::string(220, 'j')}},
      {"invalid UTF-8 is replaced", "bad\xff\n", {"bad\uFFFD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(journal_lines(c.text), c.lines) << c.name;
  }
}

TEST(ImageStatus, HealthFollowsTheConfirmationTimerAndTheTarget) {
  UpdateDevice device;
  // The caller supplies the rollback target, and the health text depends on two things: whether
  // the confirmation timer is enabled and whether there is a target. The calls in this test cover
  // the four combinations.
  auto image = read_image_status("ghcr.io/kavo/kavo:41");
  EXPECT_EQ(image.rollback_health, "Protected · fallback available: ghcr.io/kavo/kavo:41");
  EXPECT_EQ(image.release_notes, "https://kavo.so/releases/42");
  // Six matches the "-n 6" of the journalctl command.
  EXPECT_EQ(image.journal.size(), 6u);
  EXPECT_EQ(read_image_status(std::nullopt).rollback_health,
            "Boot confirmation active · no previous image retained yet");

  device.edit([](Json& d) {
    d["systemd"]["units"]["kavo-rollback-confirm.timer"]["unit_file_state"] = "disabled";
    d["updates"]["journal"] = Json::array();
  });
  // The status is a snapshot, so the edit shows up only after a new read.
  image = read_image_status("ghcr.io/kavo/kavo:41");
  EXPECT_EQ(image.rollback_health, "Fallback available (ghcr.io/kavo/kavo:41); automatic confirmation not reported");
  EXPECT_TRUE(image.journal.empty());
  EXPECT_EQ(read_image_status(std::nullopt).rollback_health, "Rollback protection state is not reported");
}

TEST(ImageStatus, FailingCommandsDegradeToValues) {
  UpdateDevice device;
  device.fault("bootc.status", "error: Opening ostree repo");
  device.fault("journalctl.read", "Failed to open journal");
  device.fault("systemd.is-enabled", "Failed to connect to bus");
  // Clearing after the faults are set leaves just the commands of the read below in the log.
  device.clear_command_log();
  auto image = read_image_status(std::nullopt);
  // Each failed probe gives its empty value: no journal lines, no link, and the "not reported"
  // text. The error texts of the faults do not appear in the result.
  EXPECT_EQ(image, (ImageStatus{{}, std::nullopt, "Rollback protection state is not reported"}));
  EXPECT_EQ(device.command_log(),
            (std::vector<std::string>{
                "bootc status --format json",
                "journalctl -u bootc-fetch-apply-updates.service -n 6 --output=short-iso --no-pager",
                "systemctl is-enabled kavo-rollback-confirm.timer",
            }))
      << "the three probes always run, in order";
  // With bootc failing, the staged update reads the same as when nothing is staged.
  EXPECT_EQ(read_os_release_info(device.sandbox.dir / "none").staged, std::nullopt);
}

TEST(UpdateClockText, JoinsTheDevicesDateAndTime) {
  UpdateDevice device;
  // 2026-12-12 13:05:00 UTC.
  device.edit([](Json& d) {
    // Amsterdam is one hour ahead of UTC in December, so 13:05 must show as 14:05. A clock text
    // that ignored the device's time zone would fail here.
    d["time"]["timezone"] = "Europe/Amsterdam";
    d["time"]["now"] = 1797080700;
  });
  EXPECT_EQ(update_clock_text(), "Saturday 12 December 2026 14:05");
  device.edit([](Json& d) { d["time"]["available"] = false; });
  EXPECT_EQ(update_clock_text(), "");
}

TEST(UpdateCommands, EveryCommandIsAnsweredByTheSimulatedTools) {
  UpdateDevice device;
  // Programs with the same names as the simulated tools. The check at the end that none ran shows
  // that the commands went to the device.
  kavo_test::DecoyTools decoys{"systemctl", "bootc", "journalctl"};
  // The backend is created after the log is cleared, so a command run by its constructor would
  // count too.
  device.clear_command_log();
  SystemUpdateBackend backend;

  EXPECT_EQ(backend.automatic_updates_enabled(), true);
  EXPECT_TRUE(backend.set_automatic_updates(true));
  EXPECT_TRUE(backend.set_automatic_updates(false));
  EXPECT_TRUE(backend.rollback_target());
  EXPECT_TRUE(backend.roll_back());
  for (auto label : schedule_labels) {
    EXPECT_TRUE(backend.set_download_schedule(label)) << label;
  }
  EXPECT_TRUE(backend.set_metered_allowed(true));
  EXPECT_TRUE(backend.set_metered_allowed(false));
  EXPECT_TRUE(backend.apply_update());
  EXPECT_TRUE(reboot_system());
  // This relies on apply_update having run above. The simulated reboot leaves the staged update in
  // place, so it can still be read.
  auto release = read_os_release_info(device.sandbox.dir / "none");
  EXPECT_TRUE(release.staged);
  auto image = read_image_status(std::nullopt);
  EXPECT_FALSE(image.journal.empty());

  const std::set<std::string> expected = {
      "systemctl is-enabled bootc-fetch-apply-updates.timer",
      "systemctl enable --now bootc-fetch-apply-updates.timer",
      "systemctl disable --now bootc-fetch-apply-updates.timer",
      "bootc status --format json",
      "systemctl start --wait kavo-deployment-rollback.service",
      "systemctl start --wait kavo-update-policy@schedule-system.service",
      "systemctl start --wait kavo-update-policy@schedule-daily.service",
      "systemctl start --wait kavo-update-policy@schedule-weekly.service",
      "systemctl start --wait kavo-update-policy@metered-allow.service",
      "systemctl start --wait kavo-update-policy@metered-avoid.service",
      "systemctl start --wait kavo-deployment-update.service",
      "systemctl reboot",
      "journalctl -u bootc-fetch-apply-updates.service -n 6 --output=short-iso --no-pager",
      "systemctl is-enabled kavo-rollback-confirm.timer",
  };
  auto log = device.command_log();
  // Comparing as sets ignores order and repeats, but fails on a missing command as well as on an
  // unexpected one.
  EXPECT_EQ(std::set<std::string>(log.begin(), log.end()), expected);
  // There are 14 distinct commands, and "bootc status" runs three times: for the rollback target,
  // for the release info and for the image status. A new or saved call changes this number.
  EXPECT_EQ(log.size(), 16u);
  EXPECT_FALSE(decoys.any_ran());
}

} // namespace
} // namespace settings
