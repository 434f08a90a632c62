// The update system of the simulated device: the update, rollback and policy
// units, the reboot, bootc's status document and the update service's journal.

#include <sim_tools/tools.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

using sim::Json;

namespace {

// Runs the tools in this process on the default document held in memory. The update policy is the
// exception: it is a file found through sim::system_file, so tests check it with policy() and not
// through the store.
class SimUpdateSystem : public ::testing::Test {
protected:
  SimUpdateSystem() : device(sim::DeviceStore::in_memory(sim::default_document())) {}

  sim::tools::Outcome run(std::string_view tool, std::vector<std::string> args) {
    return sim::tools::run(tool, std::move(args), "", *device);
  }
  // Returns a copy, so a value saved before a command still shows the earlier state when it is
  // compared afterwards.
  Json updates() { return device->read("updates", "test").value(); }
  Json status() { return updates()["status"]["status"]; }
  std::string policy() { return kavo_test::read_file(sim::system_file("/var/lib/kavo/update-policy")); }
  // Edits the updates section through the store, as a change made on the device would be.
  // ASSERT_TRUE leaves just this helper when it fails; the calling test carries on.
  void change(const std::function<void(Json&)>& edit) {
    ASSERT_TRUE(device->update("updates", "test", [&](Json& section) -> sim::Result {
      edit(section);
      return {};
    }));
  }
  // Replaces the store with a new one built from the current document plus the fault. Earlier
  // changes and earlier faults carry over, but a reference to the previous store must not be kept
  // across this call.
  void fault(const std::string& name, const std::string& text) {
    auto document = device->document().value();
    document["faults"][name] = text;
    device = sim::DeviceStore::in_memory(document);
  }

  kavo_test::XdgSandbox sandbox;
  std::shared_ptr<sim::DeviceStore> device;
};

} // namespace

TEST_F(SimUpdateSystem, TheUpdateServiceStagesTheOfferedUpdateOnce) {
  ASSERT_TRUE(status()["staged"].is_null());
  // Taken before the service runs, because staging the update clears the offer.
  auto offered = updates()["offered_update"];

  auto first = run("systemctl", {"start", "--wait", "kavo-deployment-update.service"});
  EXPECT_EQ(first.status, 0) << first.err;
  auto staged = status()["staged"];
  EXPECT_EQ(staged["version"], offered["version"]);
  EXPECT_EQ(staged["image"]["image"]["image"], offered["image"]);
  EXPECT_TRUE(updates()["offered_update"].is_null());

  EXPECT_EQ(run("systemctl", {"start", "--wait", "kavo-deployment-update.service"}).status, 0)
      << "a check that finds nothing new succeeds";
  // The second run has no offer left and must keep the staged entry exactly as the first run made
  // it.
  EXPECT_EQ(status()["staged"], staged);
}

TEST_F(SimUpdateSystem, TheRollbackServiceSwapsTheBootedAndThePreviousImage) {
  auto booted = status()["booted"];
  auto rollback = status()["rollback"];
  // Both entries were copied beforehand, so the two checks below prove a true exchange: a plain
  // overwrite would leave the same image in both places.
  EXPECT_EQ(run("systemctl", {"start", "--wait", "kavo-deployment-rollback.service"}).status, 0);
  EXPECT_EQ(status()["booted"], rollback);
  EXPECT_EQ(status()["rollback"], booted);

  change([](Json& section) { section["status"]["status"]["rollback"] = nullptr; });
  auto refused = run("systemctl", {"start", "--wait", "kavo-deployment-rollback.service"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "error: No rollback available\n");
}

// The steps build on each other, so their order matters. A new value removes the old line of its
// key and is added at the end: after schedule=daily and metered=allow, choosing weekly gives
// metered=allow followed by schedule=weekly. The system and avoid actions just remove their line,
// which leaves the file empty at the end.
TEST_F(SimUpdateSystem, PolicyUnitsRewriteOnlyTheirOwnLine) {
  struct Step {
    std::string action;
    std::string policy;
  };
  const std::vector<Step> steps = {
      {"schedule-daily", "schedule=daily\n"},
      {"metered-allow", "schedule=daily\nmetered=allow\n"},
      {"schedule-weekly", "metered=allow\nschedule=weekly\n"},
      {"schedule-system", "metered=allow\n"},
      {"metered-avoid", ""},
  };
  for (const auto& step : steps) {
    auto outcome = run("systemctl", {"start", "--wait", "kavo-update-policy@" + step.action + ".service"});
    EXPECT_EQ(outcome.status, 0) << step.action << ": " << outcome.err;
    EXPECT_EQ(policy(), step.policy) << step.action;
  }
}

TEST_F(SimUpdateSystem, AStartFaultFailsEveryUnitWithItsText) {
  fault("systemd.start", "Job failed. See \"journalctl -xe\" for details.");
  auto failed = run("systemctl", {"start", "--wait", "kavo-update-policy@schedule-daily.service"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Job failed. See \"journalctl -xe\" for details.\n");
  // The fault has to strike before the policy unit does its work, so the file was never created.
  EXPECT_FALSE(std::filesystem::exists(sim::system_file("/var/lib/kavo/update-policy")));

  fault("systemd.start", "");
  auto blank = run("systemctl", {"start", "--wait", "kavo-deployment-update.service"});
  EXPECT_EQ(blank.status, 1);
  EXPECT_EQ(blank.err, "") << "an empty fault leaves standard error blank";
  // The update was on offer, so a service that did its work before reporting the failure would
  // show up here as a staged entry.
  EXPECT_TRUE(status()["staged"].is_null());
}

TEST_F(SimUpdateSystem, ARebootIsOnlyRecorded) {
  EXPECT_EQ(run("systemctl", {"reboot"}).status, 0);
  EXPECT_EQ(updates()["reboot_requests"].size(), 1u);

  // The request recorded above survives the new store that fault() builds, so the count below
  // stays at 1 if the refused reboot adds nothing.
  fault("systemd.reboot", "Access denied");
  auto refused = run("systemctl", {"reboot"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Access denied\n");
  EXPECT_EQ(updates()["reboot_requests"].size(), 1u);
}

// Exit status 0 does not prove that the timer changed; a caller has to ask is-enabled afterwards.
// The flag is read from the updates section, although the timer itself is a systemd unit.
TEST_F(SimUpdateSystem, AnIgnoredTimerChangeExitsZeroAndChangesNothing) {
  change([](Json& section) { section["timer_change_ignored"] = true; });
  EXPECT_EQ(run("systemctl", {"disable", "--now", "bootc-fetch-apply-updates.timer"}).status, 0);
  EXPECT_EQ(run("systemctl", {"is-enabled", "bootc-fetch-apply-updates.timer"}).out, "enabled\n");
  EXPECT_EQ(run("systemctl", {"disable", "--now", "kavo-rollback-confirm.timer"}).status, 0);
  EXPECT_EQ(run("systemctl", {"is-enabled", "kavo-rollback-confirm.timer"}).out, "disabled\n")
      << "only the automatic-update timer ignores changes";
}

TEST_F(SimUpdateSystem, BootcPrintsTheStatusDocumentVerbatim) {
  auto printed = run("bootc", {"status", "--format", "json"});
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(Json::parse(printed.out), updates()["status"]);

  // When status holds a string instead of an object, the text is printed as it stands, without
  // quotes or a check that it parses. This lets a test feed callers malformed bootc output.
  change([](Json& section) { section["status"] = "{\"status\": {\"staged\": null} garbage"; });
  EXPECT_EQ(run("bootc", {"status", "--format", "json"}).out, "{\"status\": {\"staged\": null} garbage");

  fault("bootc.status", "error: Opening ostree repo: Permission denied");
  auto failed = run("bootc", {"status", "--format", "json"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "error: Opening ostree repo: Permission denied\n");
}

TEST_F(SimUpdateSystem, TheJournalShowsItsLastSixLines) {
  const std::vector<std::string> query = {
      "-u", "bootc-fetch-apply-updates.service", "-n", "6", "--output=short-iso", "--no-pager"};
  // With eight entries and -n 6 the first two are dropped, so the output runs from 3 to 8, oldest
  // first.
  change([](Json& section) { section["journal"] = {"1", "2", "3", "4", "5", "6", "7", "8"}; });
  EXPECT_EQ(run("journalctl", query).out, "3\n4\n5\n6\n7\n8\n");
  change([](Json& section) { section["journal"] = Json::array(); });
  EXPECT_EQ(run("journalctl", query).out, "-- No entries --\n");
}

// The device accepts exact argument lists only, so a near miss is refused and not guessed at. The
// rows cover a missing --wait, a unit it does not serve, an unknown policy action, an extra flag
// and a shorter bootc call. The message repeats the arguments so that the caller can see what was
// asked.
TEST_F(SimUpdateSystem, OtherArgumentListsAreRefusedByName) {
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"systemctl",
       {"start", "kavo-deployment-update.service"},
       "systemctl: the simulated device does not answer \"systemctl start kavo-deployment-update.service\"\n"},
      {"systemctl",
       {"start", "--wait", "sshd.service"},
       "systemctl: the simulated device does not answer \"systemctl start --wait sshd.service\"\n"},
      {"systemctl",
       {"start", "--wait", "kavo-update-policy@hourly.service"},
       "systemctl: the simulated device does not answer \"systemctl start --wait "
       "kavo-update-policy@hourly.service\"\n"},
      {"systemctl",
       {"reboot", "--force"},
       "systemctl: the simulated device does not answer \"systemctl reboot --force\"\n"},
      {"bootc", {"status"}, "bootc: the simulated device does not answer \"bootc status\"\n"},
      {"journalctl",
       {"-u", "sshd.service", "-n", "6", "--output=short-iso", "--no-pager"},
       "journalctl: the simulated device does not answer \"journalctl -u sshd.service -n 6 --output=short-iso "
       "--no-pager\"\n"},
  };
  auto before = device->document().value();
  for (const auto& c : cases) {
    auto outcome = run(c.tool, c.args);
    EXPECT_EQ(outcome.status, sim::tools::not_answered_status) << c.err;
    EXPECT_EQ(outcome.err, c.err);
  }
  // A refused request must have no side effect, so one comparison after the loop covers all rows.
  EXPECT_EQ(device->document().value(), before);
}

TEST_F(SimUpdateSystem, EveryRunIsLoggedBesideTheDocument) {
  const auto document = device->document().value();
  // Entries are added directly here, without running the tools, so this reboot leaves no request
  // in the document and the comparison below tests the log alone.
  sim::tools::record_run(*device, "systemctl", {"reboot"});
  sim::tools::record_run(*device, "bootc", {"status", "--format", "json"});
  EXPECT_EQ(sim::tools::command_log(*device),
            (Json{{{"program", "systemctl"}, {"args", {"reboot"}}},
                  {{"program", "bootc"}, {"args", {"status", "--format", "json"}}}}));
  EXPECT_EQ(device->document().value(), document);
}
