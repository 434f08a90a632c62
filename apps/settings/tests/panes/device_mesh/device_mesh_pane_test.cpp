// The pane driven sync by sync on its own device: requests through the mesh
// request cell, the apply through the simulated privileged tool, and what the
// status cell and the status line report.

#include "device_mesh_fixture.hpp"
#include "panes/frame/save_failure.hpp"

#include "identity/identity_root.hpp"

#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/toggle.hpp>

namespace settings::panes {
namespace {

using namespace device_mesh_operation;

// The order is mixed and one name appears twice on purpose. The ids are later expected as 9, 3, 7,
// which is the order by name and then by id: Alpha 9, Beta 3, Beta 7.
const std::string three_workspaces =
    R"({"workspaces":[{"name":"Beta","id":7},{"name":"Alpha","id":9},{"name":"Beta","id":3}]})";

class DeviceMeshPaneTest : public DeviceMeshFixture {
protected:
  // Publishes the operation and lets its apply end before the status is read. Without the settle
  // the snapshot would still report a running operation.
  OperationStatus outcome_of(DeviceMeshPane& pane, DeviceMeshOperation operation) {
    request(pane, std::move(operation));
    settle(pane);
    return status.snapshot();
  }
};

// Takes a device from unconfigured to an always-on server and back to a personal device, then
// compares the exact requests the tool was given and the file it left.
TEST_F(DeviceMeshPaneTest, RoleTransitionsReachTheToolAsWholeConfigurations) {
  write_workspaces(three_workspaces);
  auto pane = open();
  EXPECT_EQ(pane.shown_status(), "Not configured on this device");
  // The request names the identity folder, which belongs to this test's sandbox, so the expected
  // text is put together around its path.
  const std::string root = identity.path().string();

  request(pane, SetRole{"Always-on server"});
  // Running is tied to the encoded operation, so a cell that reports some other change as running
  // would not pass.
  EXPECT_TRUE(status.snapshot().is_running(encode_device_mesh_operation(kind, SetRole{"Always-on server"})))
      << "the request ends with its apply";
  EXPECT_EQ(pane.shown_status(), "Saving changes…");
  settle(pane);
  EXPECT_EQ(*status.snapshot().message(), device_mesh_saved_message);
  EXPECT_EQ(pane.shown_status(), "Saved");
  // Going back to a personal device keeps the three workspaces bound. In the second request below
  // the ids are still 9, 3, 7, while inbound_relay has fallen back to false.
  EXPECT_EQ(outcome_of(pane, SetRole{"Personal device"}).tag(), OperationStatus::Tag::succeeded);

  // A request carries the configuration as a whole and not just the difference: the second one
  // repeats the ids and the replication, although the role change touched neither.
  EXPECT_EQ(kept_apply_requests(),
            (std::vector<std::string>{
                R"({"identity_root":")" + root +
                    R"(","role":"always-on","workspace_ids":[9,3,7],"replication":"full","inbound_relay":true,)"
                    R"("remote_control_relay":false,"app_serving":false,"compute":false})",
                R"({"identity_root":")" + root +
                    R"(","role":"interactive","workspace_ids":[9,3,7],"replication":"full","inbound_relay":false,)"
                    R"("remote_control_relay":false,"app_serving":false,"compute":false})",
            }));
  // The file is read back through the relay's own loader, which shows that the tool wrote
  // something the relay accepts and that the later role won.
  auto written = kavo_relay::RelayConfig::load(relay_config_file);
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(written->role, kavo_relay::DeviceRole::interactive);
  EXPECT_EQ(written->workspaces.size(), 3U);
}

// Runs the same change against four device documents. The line shown to a person and the outcome
// given to the requester are checked together, since both have to tell the same end.
TEST_F(DeviceMeshPaneTest, ApplyOutcomesAreShownAndEndTheRequest) {
  // Longer than the 512 characters kept of a tool's error. The prefix does not count toward that
  // limit, so the expected line is "Not saved: " followed by 512 times the letter e.
  const std::string long_error(600, 'e');
  const struct {
    std::string name;
    std::string device;
    std::optional<std::string> sim_tools;
    std::string line;
  } cases[] = {
      {"the tool fails", R"({"faults":{"home_peer_control.apply":"word"}})", {}, "Not saved: word"},
      {"approval dismissed",
       R"({"faults":{"polkit.authorize":""}})",
       {},
       "Not saved: administrator approval was not granted"},
      {"a long error",
       R"({"faults":{"home_peer_control.apply":")" + long_error + R"("}})",
       {},
       "Not saved: " + long_error.substr(0, 512)},
      {"saved", "{}", {}, "Saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The faults have to be in place before the request, because the apply it starts is the one
    // meant to meet them.
    write_device(c.device);
    auto pane = open();
    const auto ended = outcome_of(pane, SetService{"compute", true});
    EXPECT_EQ(pane.shown_status(), c.line);
    // A success has its own message constant for the requester, while a failure hands over the
    // very text of the status line.
    if (c.line == "Saved") {
      EXPECT_EQ(ended.tag(), OperationStatus::Tag::succeeded);
      EXPECT_EQ(*ended.message(), device_mesh_saved_message);
    } else {
      EXPECT_EQ(ended.tag(), OperationStatus::Tag::failed);
      EXPECT_EQ(*ended.message(), c.line);
    }
  }
}

// Covers a tool that cannot be launched, as opposed to one that runs and fails.
TEST_F(DeviceMeshPaneTest, AnApplyThatCannotStartIsReportedAtOnce) {
  // Points the tool folder at a path that does not exist, so the launch itself fails.
  kavo_test::ScopedEnv tools("KAVO_SIM_TOOLS", (identity.path() / "no-such-tools").string());
  auto pane = open();
  request(pane, SetService{"app_serving", true});
  // No settle comes before this check: the request has to be finished by the time it returns, with
  // nothing left to wait for.
  EXPECT_FALSE(pane.applying());
  // Just the start of the line is fixed, because what follows is the reason for the failed launch.
  ASSERT_TRUE(pane.shown_status()->starts_with("Not saved: could not start system setup: ")) << *pane.shown_status();
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::failed);
  EXPECT_EQ(*status.snapshot().message(), *pane.shown_status());
}

// Splits an apply into its three moments, which are the request, the work on the worker and the
// sync that collects the outcome, and checks what is visible after each.
TEST_F(DeviceMeshPaneTest, TheApplyStartsAndEndsOnItsWorker) {
  // The jobs are shared between the test and the starter, so the test decides when the held work
  // runs.
  auto jobs = std::make_shared<HeldWorkers>();
  auto pane = open();
  // The starter has to be replaced before the request, since the request is what hands the apply
  // to a worker.
  pane.use_workers(WorkerStarter::holding(jobs));
  request(pane, SetService{"compute", true});
  EXPECT_TRUE(pane.applying());
  EXPECT_EQ(pane.shown_status(), "Saving changes…");
  EXPECT_EQ(home_peer_tool_runs(), 0) << "no process starts on the window's thread";
  EXPECT_TRUE(status.snapshot().is_running(encode_device_mesh_operation(kind, SetService{"compute", true})));

  // Runs the held job here and now. One job is expected, so a request that queued its apply twice
  // would be caught.
  ASSERT_EQ(jobs->run_all(), 1U);
  EXPECT_EQ(home_peer_tool_runs(), 1);
  EXPECT_TRUE(pane.applying()) << "the outcome waits for the window's next sync";
  // The pane picks up the finished outcome in a sync, which is why the page does not change
  // between the worker's end and this call.
  sync(pane);
  EXPECT_FALSE(pane.applying());
  EXPECT_EQ(pane.shown_status(), "Saved");
  EXPECT_EQ(*status.snapshot().message(), device_mesh_saved_message);
}

// A worker that cannot start and a worker that ends silently must both close the request.
// Otherwise the pane would go on showing a change that nothing is carrying.
TEST_F(DeviceMeshPaneTest, AnApplyWhoseWorkerGivesNoOutcomeFailsItsRequest) {
  const struct {
    std::string name;
    WorkerStarter workers;
    std::string line;
  } cases[] = {
      {"no thread starts",
       WorkerStarter::refusing_threads(),
       "Not saved: could not start system setup: no worker thread could be started"},
      {"the worker ends without sending",
       WorkerStarter::dropping_results(),
       "Not saved: the command's worker ended without an outcome"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pane = open();
    pane.use_workers(c.workers);
    request(pane, SetService{"compute", true});
    // One more sync is enough in both cases; no tool is involved, so there is no process to wait
    // for.
    sync(pane);
    EXPECT_FALSE(pane.applying());
    EXPECT_EQ(pane.shown_status(), c.line);
    EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::failed);
    EXPECT_EQ(*status.snapshot().message(), c.line);
  }
  // Counted after the loop, so it covers both cases.
  EXPECT_EQ(home_peer_tool_runs(), 0);
}

// Three changes are asked while the first apply is held. The first starts it, and the other two
// wait and leave together in a second one.
TEST_F(DeviceMeshPaneTest, ChangesDuringAnApplyAreCarriedByExactlyOneMore) {
  hold_applies(true);
  // Opened without a status cell, so the requests are published by hand and the outcome is read
  // from the status line alone.
  auto pane = open(false);
  for (const auto* service : {"compute", "inbound_relay", "app_serving"}) {
    requests.publish(DeviceLocalRequest::of(DeviceMeshOperation{SetService{service, true}}));
    sync(pane);
  }
  // The wording differs from the plain "Saving changes…" because newer changes are waiting behind
  // the running apply.
  EXPECT_EQ(pane.shown_status(), "Saving latest changes…");
  hold_applies(false);
  settle(pane);
  // Three changes make two runs: one with compute alone, and one with what gathered while it was
  // held.
  EXPECT_EQ(home_peer_tool_runs(), 2);
  const auto kept = kept_apply_requests();
  ASSERT_EQ(kept.size(), 2U);
  // The second request has compute as well, although the first already carried it, because a
  // request describes the whole configuration.
  const auto last = nlohmann::json::parse(kept[1]);
  EXPECT_TRUE(last.at("compute") && last.at("inbound_relay") && last.at("app_serving")) << kept[1];
  EXPECT_EQ(pane.shown_status(), "Saved");
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::idle) << "nothing is published without a status cell";
}

// A change that waits behind a failing apply shares its end, since the apply meant to carry it is
// not started.
TEST_F(DeviceMeshPaneTest, AFailedApplyAlsoEndsTheChangeWaitingForTheNext) {
  // The hold and the fault share one document. Lifting the hold further down leaves the fault in
  // place, so the released apply ends with "relay busy".
  write_device(R"({"home_peer_control":{"hold":true},"faults":{"home_peer_control.apply":"relay busy"}})");
  auto pane = open();
  request(pane, SetService{"compute", true});
  // Asked while the first apply is held, so it has to wait. The status checked below is the one of
  // this later request.
  request(pane, SetService{"compute", false});
  hold_applies(false);
  settle(pane);
  EXPECT_EQ(pane.shown_status(), "Not saved: relay busy");
  EXPECT_EQ(*status.snapshot().message(), "Not saved: relay busy");
  EXPECT_EQ(home_peer_tool_runs(), 1) << "no follow-up after a failure";
}

// The window holds the apply: the page that took the request goes, and the
// next page of the section shows the change running, then saved.
TEST_F(DeviceMeshPaneTest, AChangeWhosePageWentIsShownByTheNextPageAndAnsweredByItsApply) {
  hold_applies(true);
  {
    // The inner block is the page's lifetime: the pane is destroyed at its end while the tool
    // still holds the apply.
    auto pane = open();
    request(pane, SetService{"compute", true});
    ASSERT_TRUE(pane.applying());
  }
  EXPECT_TRUE(status.snapshot().is_running(encode_device_mesh_operation(kind, SetService{"compute", true})))
      << "the page went; its change did not";
  // A new pane that made no request itself. What it shows has to come from the change still under
  // way, as the relay file does not hold it yet.
  auto pane = open();
  EXPECT_TRUE(pane.applying());
  EXPECT_TRUE(pane.configuration().compute) << "the change shows while it runs";
  EXPECT_EQ(pane.shown_status(), "Saving changes…");

  hold_applies(false);
  settle(pane);
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::succeeded);
  EXPECT_EQ(*status.snapshot().message(), device_mesh_saved_message);
  EXPECT_EQ(pane.shown_status(), "Saved");
  EXPECT_TRUE(kavo_relay::RelayConfig::load(relay_config_file)->compute);
}

// Changes that came while an apply ran are carried by one more, each
// answered by the apply that carried it, and a change asked on the next
// page follows them: it is applied on top of theirs.
TEST_F(DeviceMeshPaneTest, ChangesCarriedTogetherAreAnsweredWithoutTheirPage) {
  hold_applies(true);
  // The id is noted after each request, because status.last moves on to the next one.
  std::vector<OperationId> records;
  {
    auto pane = open();
    // The apply is held, so compute travels in the first run while inbound_relay and app_serving
    // are left waiting.
    for (const auto* service : {"compute", "inbound_relay", "app_serving"}) {
      request(pane, SetService{service, true});
      records.push_back(status.last);
    }
  }
  auto pane = open();
  // Asked on the new page while the two earlier changes still wait. It joins them, so the second
  // run carries three changes.
  request(pane, SetService{"remote_control_relay", true});
  records.push_back(status.last);
  hold_applies(false);
  settle(pane);
  // The answers are looked up by record, without the page that asked. Three of the four requests
  // belong to a pane that no longer exists.
  for (const auto record : records) {
    EXPECT_EQ(status.records->answer(record), HeldOutcome(std::string(device_mesh_saved_message)));
  }
  EXPECT_EQ(home_peer_tool_runs(), 2) << "the first apply, and the one that carried the others";
  const auto written = kavo_relay::RelayConfig::load(relay_config_file);
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->compute && written->inbound_relay && written->app_serving && written->remote_control_relay);
}

// A change the tool refused is not shown as made: the page shows the
// configuration as stored once no apply runs, also on the next page.
TEST_F(DeviceMeshPaneTest, AChangeThatWasNotSavedIsNoLongerShown) {
  // The stored role differs from the requested one, so the end of the test can tell the stored
  // configuration from the refused change.
  write_relay_role(kavo_relay::DeviceRole::hybrid);
  write_device(R"({"home_peer_control":{"hold":true},"faults":{"home_peer_control.apply":"relay busy"}})");
  {
    auto pane = open();
    request(pane, SetRole{"Always-on server"});
    request(pane, SetService{"compute", true});
    EXPECT_EQ(pane.configuration().role, kavo_relay::DeviceRole::always_on);
  }
  // While the apply is held the requested state is still shown, even the compute change that was
  // waiting and had not reached the tool.
  auto pane = open();
  EXPECT_TRUE(pane.configuration().compute);
  hold_applies(false);
  settle(pane);
  EXPECT_EQ(*status.snapshot().message(), "Not saved: relay busy");
  EXPECT_EQ(pane.shown_status(), "Not saved: relay busy");
  // Both changes are withdrawn: the role the tool refused, and compute, which was to follow in the
  // next apply.
  EXPECT_EQ(pane.configuration().role, kavo_relay::DeviceRole::hybrid);
  EXPECT_FALSE(pane.configuration().compute);
  // The page is built anew and its switch checked too, since a correct configuration does not by
  // itself prove that the control follows it.
  const auto page = pane.fresh_page();
  const auto* compute = kavo_test::find_control<kavo_ui::Toggle>(*page, "device_mesh.compute");
  ASSERT_NE(compute, nullptr);
  EXPECT_FALSE(compute->is_on());
}

// A person's change (no record) that fails once its page went is told by
// the window.
TEST_F(DeviceMeshPaneTest, APersonsChangeThatFailsAfterItsPageWentIsTold) {
  write_device(R"({"home_peer_control":{"hold":true},"faults":{"home_peer_control.apply":"relay busy"}})");
  {
    auto pane = open();
    // Published straight to the request cell, without a record, which is how a person's change
    // differs from an agent's here.
    requests.publish(DeviceLocalRequest::of(DeviceMeshOperation{SetService{"compute", true}}));
    sync(pane);
    ASSERT_TRUE(pane.applying());
  }
  hold_applies(false);
  std::vector<std::string> told;
  // No pane is left to sync, so the records themselves are moved on until the failure turns up.
  // Each round collects what it finds, because the outcome arrives at no fixed step.
  advance_records_until([&] {
    std::ranges::move(status.records->take_unseen_failures(), std::back_inserter(told));
    return !told.empty();
  });
  EXPECT_EQ(told, std::vector<std::string>{"Not saved: relay busy"});
}

// A value outside the known set is turned away before it touches the configuration. One pane
// serves the four cases, so the check after the loop would show a trace left by any of them.
TEST_F(DeviceMeshPaneTest, RequestsItCannotTakeFailAtOnceWithoutAnApply) {
  write_workspaces(three_workspaces);
  auto pane = open();
  // The role and the replication are matched by their full labels, so "Server" is refused although
  // "Always-on server" exists. Workspace 42 is not among the stored ids 7, 9 and 3.
  const struct {
    DeviceMeshOperation operation;
    std::string error;
  } cases[] = {
      {SetRole{"Server"}, "unsupported device role"},
      {SetReplication{"Everything"}, "unsupported replication policy"},
      {SetService{"bluetooth", true}, "unsupported device service"},
      {SetWorkspace{42, true}, "workspace is no longer available on this device"},
  };
  for (const auto& c : cases) {
    request(pane, c.operation);
    EXPECT_FALSE(pane.applying());
    EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::failed) << c.error;
    EXPECT_EQ(*status.snapshot().message(), c.error);
  }
  EXPECT_TRUE(pane.configuration() == kavo_relay::RelayConfig::default_config());
  EXPECT_EQ(home_peer_tool_runs(), 0);
}

// Applying over a file that cannot be parsed would replace what its owner wrote, so the request
// fails and the file keeps its bytes.
TEST_F(DeviceMeshPaneTest, AnUnreadableConfigurationIsNeverApplied) {
  // An array that is opened and not closed, which is invalid TOML.
  kavo_test::write_file(relay_file_of_device(), "role = [\n");
  auto pane = open();
  ASSERT_TRUE(pane.shown_status()->starts_with("Configuration could not be read: /etc/kavo/relay.toml: line "));
  request(pane, SetService{"compute", true});
  // The requester gets the read error itself, without a "Not saved" prefix, because nothing was
  // attempted.
  EXPECT_EQ(*status.snapshot().message(), *pane.shown_status());
  EXPECT_FALSE(pane.configuration().compute);
  EXPECT_EQ(home_peer_tool_runs(), 0);
  EXPECT_EQ(kavo_test::read_file(relay_file_of_device()), "role = [\n");
}

// The identity folder can be found by way of several variables, so the three are unset together;
// leaving one in place could still lead to a folder.
TEST_F(DeviceMeshPaneTest, WithoutAnIdentityFolderNothingIsAppliedAndThePageSaysWhy) {
  kavo_test::ScopedEnv no_root("KAVO_IDENTITY_ROOT", std::nullopt);
  kavo_test::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
  kavo_test::ScopedEnv no_home("HOME", std::nullopt);
  auto pane = open();
  request(pane, SetService{"compute", true});
  EXPECT_FALSE(pane.applying());
  EXPECT_EQ(pane.shown_status(), "Not saved: " + std::string(no_identity_root_error));
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::failed);
  EXPECT_EQ(*status.snapshot().message(), *pane.shown_status());
  EXPECT_EQ(home_peer_tool_runs(), 0);
}

// The wake deadline decides when an idle window syncs again: none for an idle personal device, a
// short one during an apply, and a slower one for a device that serves.
TEST_F(DeviceMeshPaneTest, TheWakeFollowsTheApplyAndTheRole) {
  auto pane = open();
  sync(pane);
  EXPECT_EQ(pane.next_wake_deadline(), std::nullopt) << "a personal device with no command";
  hold_applies(true);
  request(pane, SetRole{"Available while active"});
  // With an apply running the pane asks to be woken after 100 milliseconds, so that its end is
  // noticed without other events.
  EXPECT_EQ(pane.next_wake_deadline(), now.after(std::chrono::milliseconds(100)));
  hold_applies(false);
  settle(pane);
  // The role is now a serving one, and its page refreshes by itself. The deadline must lie ahead
  // of now, or the window would wake without pause, and at most two seconds away.
  const auto deadline = pane.next_wake_deadline();
  ASSERT_TRUE(deadline);
  EXPECT_GT(*deadline, now);
  EXPECT_LE(*deadline, now.after(std::chrono::seconds(2)));
}

// A continuity choice goes to the settings store, yet its requester is answered only when the
// apply that follows has ended.
TEST_F(DeviceMeshPaneTest, ContinuityRequestsAreReportedWhenTheirApplyHasEnded) {
  hold_applies(true);
  auto pane = open();
  request(pane, SetService{"continuity.media", true});
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::running) << "carried by the apply that follows";
  EXPECT_TRUE(pane.applying());
  hold_applies(false);
  settle(pane);
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::succeeded);
  EXPECT_EQ(*status.snapshot().message(), device_mesh_saved_message);

  request(pane, SetService{"continuity.enabled", true});
  request(pane, SetService{"continuity.enabled", false});
  // Media is already on from the first request. Asking again changes no value but still adds an
  // entry to the audit.
  request(pane, SetService{"continuity.media", true});
  settle(pane);
  const auto stored = stored_continuity();
  EXPECT_EQ(stored.at("media"), true) << stored;
  EXPECT_EQ(stored.at("enabled"), false);
  ASSERT_EQ(stored.at("audit").size(), 4U) << "an unchanged value is recorded too";
  // The entries stand in the order of the requests: media, the master switch on, the master switch
  // off, media again. The master switch belongs to no capability and is recorded as null.
  EXPECT_EQ(stored.at("audit")[0].at("capability"), "media");
  EXPECT_EQ(stored.at("audit")[1].at("capability"), nullptr);
  EXPECT_EQ(stored.at("audit")[3].at("capability"), "media");
  EXPECT_TRUE(pane.continuity_record().allowed(ContinuityCapability::media)) << "the master switch keeps it";
  EXPECT_EQ(home_peer_tool_runs(), 4) << "each change's apply";
}

// A save that fails must leave the switch, the record and the audit as stored, and its error stays
// on the page until a later save works.
TEST_F(DeviceMeshPaneTest, AFailedContinuitySaveIsReportedUntilASaveSucceeds) {
  auto pane = open();
  break_settings_store();
  request(pane, SetService{"continuity.clipboard", true});
  // Kept as a copy, because the same message is looked for again after the later save has replaced
  // the status.
  const auto failed = status.snapshot();
  EXPECT_EQ(failed.tag(), OperationStatus::Tag::failed);
  ASSERT_TRUE(failed.message()->starts_with(setting_not_saved_prefix)) << *failed.message();
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*pane.fresh_page()), *failed.message()));
  EXPECT_FALSE(pane.continuity_record().allowed(ContinuityCapability::clipboard)) << "the switch shows what is stored";
  EXPECT_TRUE(pane.continuity_record().audit.empty());
  EXPECT_FALSE(pane.applying()) << "nothing changed, so nothing is applied";
  settle(pane);
  EXPECT_EQ(home_peer_tool_runs(), 0);

  // Removes what blocks the settings folder, so that the next save can create the store.
  std::filesystem::remove(sandbox.config / "kavo");
  request(pane, SetService{"continuity.notifications", true});
  settle(pane);
  EXPECT_EQ(status.snapshot().tag(), OperationStatus::Tag::succeeded);
  EXPECT_FALSE(kavo_test::shows(kavo_test::page_texts(*pane.fresh_page()), *failed.message()));
  EXPECT_EQ(stored_continuity().at("clipboard"), false) << "the change that was not saved is gone";
  EXPECT_EQ(stored_continuity().at("notifications"), true);
  // One entry, for notifications: the failed clipboard change left nothing behind in the audit
  // either.
  EXPECT_EQ(stored_continuity().at("audit").size(), 1U);
}

// Continuity requests that end without the tool, either because the service names no capability or
// because the relay file cannot be read. In the second case the choice is still saved and reported
// as such.
TEST_F(DeviceMeshPaneTest, ContinuityRequestsWithoutAnApply) {
  const struct {
    std::string name;
    std::string relay_file;
    std::string service;
    std::optional<std::string> failure;
  } cases[] = {
      {"no capability", "", "continuity.bogus", "unsupported Continuity capability"},
      {"the bare prefix", "", "continuity.", "unsupported Continuity capability"},
      {"an unreadable relay configuration", "role = [\n", "continuity.media", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are removed first, so that the check for the store's existence speaks of this
    // case and not of an earlier one.
    std::filesystem::remove(settings_store_file());
    std::filesystem::remove(relay_file_of_device());
    if (!c.relay_file.empty()) {
      kavo_test::write_file(relay_file_of_device(), c.relay_file);
    }
    auto pane = open();
    request(pane, SetService{c.service, true});
    const auto ended = status.snapshot();
    EXPECT_EQ(ended.tag(), c.failure ? OperationStatus::Tag::failed : OperationStatus::Tag::succeeded);
    EXPECT_EQ(*ended.message(), c.failure.value_or(std::string(device_mesh_saved_message)));
    EXPECT_FALSE(pane.applying());
    // The store appears exactly when the request succeeded; a refused name must not create the
    // file.
    EXPECT_EQ(std::filesystem::exists(settings_store_file()), !c.failure);
  }
  EXPECT_EQ(home_peer_tool_runs(), 0);
}

// The audit is limited to its latest 24 entries on loading. Of the 30 written here, stamped
// 1700000000 to 1700000029, the first six are dropped, which leaves 1700000006 in front.
TEST_F(DeviceMeshPaneTest, AStoredRecordLoadsWithItsLatestChanges) {
  std::string audit;
  for (int i = 0; i < 30; ++i) {
    // The comma goes before an entry and is left out for the first, which keeps the array valid
    // JSON.
    audit += (i > 0 ? "," : "") + std::string(R"({"recorded_at_secs":)") + std::to_string(1700000000 + i) +
             R"(,"capability":"clipboard","enabled":true})";
  }
  kavo_test::write_file(settings_store_file(), R"({"continuity":{"clipboard":true,"audit":[)" + audit + "]}}");
  auto pane = open();
  ASSERT_EQ(pane.continuity_record().audit.size(), 24U);
  EXPECT_EQ(pane.continuity_record().audit.front().recorded_at_secs, 1700000006U);
  EXPECT_TRUE(pane.continuity_record().allowed(ContinuityCapability::clipboard));
}

// The provenance file is read again at the page's refresh and not at each sync, so a rewrite shows
// once the deadline has come.
TEST_F(DeviceMeshPaneTest, ARewrittenProvenanceShowsAtTheNextRefresh) {
  // A serving role is needed, as an idle personal device has no deadline to wait for.
  write_relay_role(kavo_relay::DeviceRole::always_on);
  const auto file = sandbox.config / "kavo" / "roaming-provenance.json";
  kavo_test::write_file(file, "{}");
  auto pane = open();
  sync(pane);
  auto page = [&] { return kavo_test::page_texts(*pane.fresh_page()); };
  EXPECT_TRUE(kavo_test::shows(page(), "No personal settings or saved Wi-Fi profiles are roaming."));

  kavo_test::write_file(file,
                        R"({"settings": [{"setting": "Accent colour", "winner": {"name": "Laptop", "revision": 7}}]})");
  // Both writes can fall within the same tick of the file system's clock. Moving the time five
  // seconds on makes the change visible to a comparison of modification times.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  const auto deadline = pane.next_wake_deadline();
  ASSERT_TRUE(deadline) << "a serving device wakes for its refresh";
  // Until the deadline the page must keep the old text. The loop relies on sync moving the clock;
  // the last round brings it to the deadline, and the new text is expected after that.
  while (now < *deadline) {
    EXPECT_FALSE(kavo_test::shows(page(), "From Laptop · revision 7"));
    sync(pane);
  }
  EXPECT_TRUE(kavo_test::shows(page(), "From Laptop · revision 7"));
}

// The node is not in the empty tree, so there is no size to take. The rectangle starts and ends at
// 12, 40, which makes it zero wide and zero high.
TEST_F(DeviceMeshPaneTest, WithoutALayoutThePaneIsAnEmptyRectangleAtItsOrigin) {
  auto pane = open();
  kavo_ui::LayoutTree tree;
  pane.apply_layout(tree, kavo_ui::NodeId{}, 12.0, 40.0);
  EXPECT_EQ(pane.get_rect(), (kavo_ui::Rect{12.0, 40.0, 12.0, 40.0}));
}

} // namespace
} // namespace settings::panes
