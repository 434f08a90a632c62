// The Updates pane driven as the runner and its own controls drive it: a
// request in the shared cell with its running status, or a value its
// controls wrote into the document; the back end is a fake that counts calls.

#include "panes/updates/updates_pane.hpp"

#include "panes/updates/updates_keys.hpp"

#include "panes/frame/save_failure.hpp"

#include "prefs/settings_document.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>

namespace settings::panes {
namespace {

using kavo_ui::ObjId;
using kavo_ui::StateDocument;

// Drives UpdatesPane mostly without a window, with the system replaced by fakes that share one
// state. A request enters the shared cell with a running status, a sync lets the pane take it up,
// a held or real worker may carry it out, and a later sync collects the result. Tests then read
// the status records, a freshly built page, the stored settings and the fake's counters. A pane is
// normally opened first, so that its status read is over before a request arrives, and fake
// results must be set before the call they affect.
struct FakeSystem {
  // The values describe a machine with its timer on and a rollback image at hand. An empty
  // optional means the machine has no such value: resetting schedule and metered leads to the
  // "unavailable" answers.
  std::optional<bool> timer = true;
  // When true, a timer change reports success and leaves the timer as it was, so only reading the
  // timer again reveals the refusal.
  bool timer_ignores_changes = false;
  std::optional<std::string> schedule = "System schedule";
  std::optional<bool> metered = false;
  std::optional<std::string> rollback = "ghcr.io/kavo/kavo:41";
  std::optional<std::string> staged;
  // A default-built expected<void, ...> holds success, so restarts and rollbacks succeed until a
  // test assigns std::unexpected.
  std::expected<void, std::string> restart_result;
  std::expected<void, std::string> rollback_result;
  // Raised on each call, even when the change is ignored, so a test can tell a request that was
  // tried again from one answered without work.
  int timer_changes = 0;
  int schedule_changes = 0;
  int restarts = 0;
  int rollbacks = 0;
  int checks = 0;
  // When set, a check holds until it is counted down.
  std::shared_ptr<std::latch> check_gate;
};

// The methods are const, so the state sits behind a shared pointer: they can still change it, and
// the test sees the change through its own pointer.
class FakeBackend final : public UpdateBackend {
public:
  explicit FakeBackend(std::shared_ptr<FakeSystem> system) : system(std::move(system)) {}
  std::optional<bool> automatic_updates_enabled() const override { return system->timer; }
  std::expected<void, std::string> set_automatic_updates(bool enabled) const override {
    ++system->timer_changes;
    if (!system->timer_ignores_changes) {
      system->timer = enabled;
    }
    // Success is returned for an ignored change too; the caller cannot learn of it from the
    // result.
    return {};
  }
  std::optional<std::string> rollback_target() const override { return system->rollback; }
  std::expected<void, std::string> roll_back() const override {
    ++system->rollbacks;
    return system->rollback_result;
  }
  std::optional<std::string> download_schedule() const override { return system->schedule; }
  std::expected<void, std::string> set_download_schedule(std::string_view label) const override {
    ++system->schedule_changes;
    system->schedule = std::string(label);
    return {};
  }
  std::optional<bool> metered_allowed() const override { return system->metered; }
  std::expected<void, std::string> set_metered_allowed(bool allowed) const override {
    system->metered = allowed;
    return {};
  }
  std::expected<void, std::string> apply_update() const override {
    // The wait comes before the counter and the staged version change, so a check held at the gate
    // has left no trace yet.
    if (system->check_gate) {
      system->check_gate->wait();
    }
    // A plain int that a worker thread may write: read it only after the worker's wake, as the
    // tests with a real starter do.
    ++system->checks;
    system->staged = "42.20261210.0";
    return {};
  }
  std::expected<FirmwareLists, std::string> refresh_firmware() const override {
    // This fake has no firmware service, so a refresh that reaches it ends in this error, and the
    // refresh tests look for the text inside the pane's failure message.
    return std::unexpected("the firmware service is not available");
  }

private:
  std::shared_ptr<FakeSystem> system;
};

using SignalWaker = kavo_test::WorkerWake;

// Backend and lambdas hold the shared pointer by value, so a pane keeps its own fake even after
// the fixture's system is replaced. The pointer is taken at this call, so a new FakeSystem must be
// in place before the pane is made.
UpdateServices fake_services(const std::shared_ptr<FakeSystem>& system) {
  auto backend = std::make_shared<const FakeBackend>(system);
  return UpdateServices{
      backend,
      [system] {
        // staged is read at the time of the call: empty at first, and 42.20261210.0 once a check
        // has gone through.
        return OsReleaseInfo{"Kavo 42", system->staged};
      },
      [](const std::optional<std::string>&) {
        return ImageStatus{{"journal line"}, std::nullopt, "Protected"};
      },
      [] { return std::string("Saturday 12 December 2026 14:05"); },
      [system]() -> std::expected<void, std::string> {
        // Counted before the result is returned, so a refused restart counts as well.
        ++system->restarts;
        return system->restart_result;
      },
  };
}

// Owns what a pane is built from, so a test can make several panes in turn over the same fake,
// store and records.
class UpdatesPaneTest : public ::testing::Test {
protected:
  UpdatesPaneTest() : system(std::make_shared<FakeSystem>()), requests(DeviceLocalRequest::none()) {}

  // Joins the pane to the fixture's request cell and status records, which start_request publishes
  // to and outcome reads. Tests of a pane on its own build it without this step.
  UpdatesPane shared_pane() {
    return UpdatesPane(fake_services(system)).with_requests(requests).with_status(status.records);
  }

  // What the runner does: the request for the pane and its running status.
  void start_request(UpdatesPane& pane, const UpdateOperation& operation) {
    // The running status is published first, because the request is then built with status.last
    // and so refers to it.
    status.publish(OperationStatus::running(update_operation_text(operation)));
    requests.publish(DeviceLocalRequest::of(operation, status.last));
    sync(pane);
  }
  // The request, and the answer of the held change it started, if any.
  void request(UpdatesPane& pane, const UpdateOperation& operation) {
    start_request(pane, operation);
    // run_all returns how many held jobs it ran. It is 0 when the pane answered at once or when
    // the test has given it another starter; the sync in start_request is then the only one.
    if (held->run_all() > 0) {
      sync(pane);
      // A refused choice is put back before it is answered.
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
      sync(pane);
    }
  }
  void sync(UpdatesPane& pane) {
    kavo_ui::SyncContext context;
    // The window moves the records on before its pages sync.
    status.records->advance();
    pane.sync(toolkit_document, context);
  }
  // The first sync starts the status read; the pane knows the system once
  // its worker has answered.
  void open(UpdatesPane& pane) {
    // The starter is set before the first sync, because that sync starts the read. It stays in use
    // afterwards, so later changes are held too until the test sets another starter.
    pane.use_workers(WorkerStarter::holding(held));
    sync(pane);
    held->run_all();
    sync(pane);
    ASSERT_FALSE(pane.reading_status());
  }
  // The outcome's kind and message, or "running"/"idle".
  std::string outcome() const {
    auto current = status.snapshot();
    // Only the two ended states carry a message that is read here. A success with the message
    // "update check finished" becomes "succeeded: update check finished".
    switch (current.tag()) {
    case OperationStatus::Tag::succeeded:
      return "succeeded: " + *current.message();
    case OperationStatus::Tag::failed:
      return "failed: " + *current.message();
    case OperationStatus::Tag::running:
      return "running";
    case OperationStatus::Tag::saving:
      return "saving";
    case OperationStatus::Tag::idle:
      return "idle";
    }
    return "";
  }
  // The texts of the page the pane would build now.
  static std::vector<std::string> shown(const UpdatesPane& pane) { return kavo_test::page_texts(*pane.fresh_page()); }
  // Builds a new page on each call, so the answer follows the pane's present state and not a page
  // drawn earlier.
  static bool shows(const UpdatesPane& pane, std::string_view text) { return kavo_test::shows(shown(pane), text); }
  // Reads the file and not the pane's copy, so a value found here has really been saved.
  nlohmann::json stored_updates() const {
    return nlohmann::json::parse(kavo_test::read_file(sandbox.config / "kavo" / "settings.json"))["updates"];
  }

  // The first member, so it is set up before the others and taken down after them.
  kavo_test::XdgSandbox sandbox;
  // Shared with the starter given to the pane, which lets the test decide when the pane's jobs
  // run.
  std::shared_ptr<HeldWorkers> held = std::make_shared<HeldWorkers>();
  std::shared_ptr<FakeSystem> system;
  DeviceLocalRequestCell requests;
  kavo_test::RecordedStatus status;
  // Passed to each pane the test syncs itself, so keys written by one pane are still there for the
  // next pane of the same test.
  StateDocument toolkit_document;
};

TEST_F(UpdatesPaneTest, TheTimerWinsOverTheStoredPreferenceAndNothingIsSaved) {
  kavo_test::write_file(sandbox.config / "kavo" / "settings.json",
                        R"({"version": 1, "updates": {"auto": true, "channel": "Beta", "last_checked": "Never"}})");
  // The store says true and the timer false. The document must follow the timer, while the file
  // keeps its true: opening the page alone must not write the difference back.
  system->timer = false;
  UpdatesPane pane(fake_services(system));
  open(pane);
  EXPECT_EQ(toolkit_document.get(ObjId::root(), automatic_key)->value().scalar()->as_bool(), false);
  EXPECT_EQ(stored_updates()["auto"], true);
  EXPECT_EQ(stored_updates()["channel"], "Beta");
}

TEST_F(UpdatesPaneTest, APaneOnItsOwnSeedsTheButtonKeysFalse) {
  UpdatesPane pane(fake_services(system));
  for (auto key : button_keys) {
    // The keys are set to true beforehand, as if pressed. Without this the test would also pass
    // for a pane that never writes them.
    ASSERT_TRUE(toolkit_document.put(ObjId::root(), key, true));
  }
  open(pane);
  for (auto key : button_keys) {
    EXPECT_EQ(toolkit_document.get(ObjId::root(), key)->value().scalar()->as_bool(), false) << key;
  }
  EXPECT_EQ(system->restarts, 0) << "a seeded press is no press";
  EXPECT_TRUE(shows(pane, "Check for updates")) << "no check runs";
}

TEST_F(UpdatesPaneTest, ScheduleRequestsChangeAnswerOrRefuse) {
  auto pane = shared_pane();
  open(pane);
  struct Step {
    std::string schedule;
    std::string outcome;
    int changes;
  };
  // changes is a running total, so 1 in all three rows means that only the first "Daily" reached
  // the backend. The fake starts at "System schedule", which makes that first request a real
  // change.
  const std::vector<Step> steps = {
      {"Daily", "succeeded: update schedule changed", 1},
      {"Daily", "succeeded: update schedule was already selected", 1},
      {"Hourly", "failed: unsupported update schedule", 1},
  };
  for (const auto& step : steps) {
    request(pane, update_operation::SetSchedule{step.schedule});
    EXPECT_EQ(outcome(), step.outcome) << step.schedule;
    EXPECT_EQ(system->schedule_changes, step.changes) << step.schedule;
  }
  // The choices inside a dropdown are asked for explicitly here, so that "Daily" is among the
  // texts.
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*pane.fresh_page(), {.dropdown_choices = true}), "Daily"));
}

TEST_F(UpdatesPaneTest, ARefusedTimerChangeIsNotRememberedAsApplied) {
  kavo_test::write_file(sandbox.config / "kavo" / "settings.json",
                        R"({"version": 1, "updates": {"auto": true, "channel": "Beta", "last_checked": "Never"}})");
  system->timer_ignores_changes = true;
  auto pane = shared_pane();
  open(pane);
  // Had the pane taken the refused value for the current one, the second round would be answered
  // as already selected and the counter would stay at 1 instead of reaching 2.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    request(pane, update_operation::SetAutomatic{false});
    EXPECT_EQ(outcome(), "failed: the system did not accept the automatic-update timer change");
    EXPECT_TRUE(shows(pane, "Automatic updates are still on. The system did not accept the change."));
    EXPECT_EQ(system->timer_changes, attempt) << "the same request runs the change again";
  }
  // The choice is stored before the timer is changed, so true here means that the old value was
  // put back after the refusal.
  EXPECT_EQ(stored_updates()["auto"], true);
  EXPECT_EQ(stored_updates()["channel"], "Beta");
}

TEST_F(UpdatesPaneTest, AutomaticChangesAndTheAlreadySelectedAnswer) {
  auto pane = shared_pane();
  open(pane);
  // The fake's timer starts on, so asking for true needs no change; the request for false below is
  // the first real one.
  request(pane, update_operation::SetAutomatic{true});
  EXPECT_EQ(outcome(), "succeeded: automatic-update timer was already selected");
  request(pane, update_operation::SetAutomatic{false});
  EXPECT_EQ(outcome(), "succeeded: automatic-update timer changed");
  EXPECT_EQ(system->timer, false);
  EXPECT_EQ(stored_updates()["auto"], false);
  EXPECT_EQ(shown(pane).front(), "Update overview") << "no notice card";
}

TEST_F(UpdatesPaneTest, ASecondRestartRunsNothing) {
  auto pane = shared_pane();
  open(pane);
  request(pane, update_operation::Restart{});
  EXPECT_EQ(outcome(), "succeeded: restart command accepted by the system");
  request(pane, update_operation::Restart{});
  EXPECT_EQ(outcome(), "failed: A restart has already been requested.");
  // The second request is answered from what the pane remembers of the first and does not reach
  // the service.
  EXPECT_EQ(system->restarts, 1);
}

TEST_F(UpdatesPaneTest, AFailedRestartSetsTheNotice) {
  system->restart_result = std::unexpected("Access denied");
  auto pane = shared_pane();
  open(pane);
  request(pane, update_operation::Restart{});
  // The system's own text follows the colon, and the same sentence is both the answer and the line
  // on the page.
  EXPECT_EQ(outcome(), "failed: Restarting into the staged update failed: Access denied");
  EXPECT_TRUE(shows(pane, "Restarting into the staged update failed: Access denied"));
}

TEST_F(UpdatesPaneTest, RollingBackWithoutAReviewRunsAtOnce) {
  auto pane = shared_pane();
  open(pane);
  request(pane, update_operation::Rollback{});
  EXPECT_EQ(outcome(), "succeeded: previous system image selected for next boot");
  EXPECT_TRUE(shows(pane,
                    "Done. The previous image is what this machine will boot next. Restart when you are ready — "
                    "nothing has been removed, so this is reversible."));
  EXPECT_EQ(system->rollbacks, 1);

  // The result is changed between two requests to one pane. Unlike a restart, a rollback can be
  // asked for again after it succeeded, so the second request reaches the backend and brings back
  // the new failure.
  system->rollback_result = std::unexpected("kavo-deployment-rollback.service failed");
  request(pane, update_operation::Rollback{});
  EXPECT_EQ(outcome(), "failed: Rolling back failed: kavo-deployment-rollback.service failed");
}

TEST_F(UpdatesPaneTest, TheReviewOpensOnTheUpdateClassInvocation) {
  auto pane = shared_pane();
  open(pane);
  // The review only changes what the page shows, so it goes straight to the pane and publishes no
  // status. The two calls after it swap one part each: a review under Effect and a check under
  // Update are both left unhandled.
  auto handled = pane.invoke_resource_operation(
      kavo_ui::OperationClass::Update, update_operation::kind, R"("ReviewRollback")", {});
  EXPECT_TRUE(handled.is_handled());
  EXPECT_TRUE(shows(pane, "Roll back to ghcr.io/kavo/kavo:41"));
  EXPECT_EQ(outcome(), "idle") << "nothing runs on the runner";
  EXPECT_FALSE(
      pane.invoke_resource_operation(kavo_ui::OperationClass::Effect, update_operation::kind, R"("ReviewRollback")", {})
          .is_handled());
  EXPECT_FALSE(pane.invoke_resource_operation(kavo_ui::OperationClass::Update, update_operation::kind, R"("Check")", {})
                   .is_handled());
}

TEST_F(UpdatesPaneTest, PolicyRequestsWithoutAPolicyEndFailed) {
  // Both values are emptied before the pane is opened, because the status read is what tells the
  // pane which policies exist.
  system->schedule.reset();
  system->metered.reset();
  auto pane = shared_pane();
  open(pane);
  request(pane, update_operation::SetSchedule{"Daily"});
  EXPECT_EQ(outcome(), "failed: The update schedule is unavailable on this machine.");
  request(pane, update_operation::SetMetered{true});
  EXPECT_EQ(outcome(), "failed: The metered-network policy is unavailable on this machine.");
}

TEST_F(UpdatesPaneTest, ACheckReportsFromItsWorker) {
  kavo_test::write_file(sandbox.config / "kavo" / "settings.json",
                        R"({"version": 1, "updates": {"auto": true, "channel": "Beta", "last_checked": "Never"}})");
  auto pane = shared_pane();
  open(pane);
  auto waker = std::make_shared<SignalWaker>();
  // Set only after open, which needs the held workers for the status read. From here a real thread
  // does the work, and the waker tells the test when it has finished.
  pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(waker)));
  request(pane, update_operation::Check{});
  // This holds even if the worker is already done, because its result is taken up at the next sync
  // and not before.
  EXPECT_TRUE(shows(pane, "Checking for updates…"));
  EXPECT_TRUE(pane.needs_redraw());
  waker->wait();
  sync(pane);
  ASSERT_TRUE(shows(pane, "Check for updates"));
  EXPECT_EQ(outcome(), "succeeded: update check finished");
  EXPECT_TRUE(shows(pane, "Update ready: 42.20261210.0"));
  EXPECT_TRUE(shows(pane, "Saturday 12 December 2026 14:05"));
  EXPECT_EQ(stored_updates()["last_checked"], "Saturday 12 December 2026 14:05");
  // Storing the time must leave the other update settings in the file as they were.
  EXPECT_EQ(stored_updates()["channel"], "Beta");
  // The finished check changes what the page is made of, so the pane has to report that a rebuild
  // is due.
  EXPECT_TRUE(pane.take_structure_dirty());
}

TEST_F(UpdatesPaneTest, AWorkerThatCannotStartEndsFailedAndTheNextOneRuns) {
  // outcome and notice describe the refused start; next is the answer to the same operation once
  // threads can start. For the firmware refresh that is still a failure, but one that comes from
  // the service.
  const struct {
    UpdateOperation operation;
    std::string outcome;
    std::string notice;
    std::string next;
  } cases[] = {
      {update_operation::Check{},
       "failed: update check worker could not start",
       "Updates could not be checked: worker could not start",
       "succeeded: update check finished"},
      {update_operation::RefreshFirmware{},
       "failed: firmware refresh worker could not start",
       "Firmware metadata could not be refreshed: worker could not start",
       "failed: Firmware metadata could not be refreshed: the firmware service is not available"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(update_operation_text(each.operation));
    // Both cases share one FakeSystem, and the first leaves a finished check behind, so the
    // counter starts again at 0.
    system->checks = 0;
    auto pane = shared_pane();
    open(pane);
    // Set after open, so the status read has succeeded and only the operation's own worker is
    // refused.
    pane.use_workers(WorkerStarter::refusing_threads());
    request(pane, each.operation);
    sync(pane);
    EXPECT_EQ(outcome(), each.outcome);
    EXPECT_TRUE(shows(pane, each.notice));
    EXPECT_TRUE(shows(pane, "Check for updates"));
    EXPECT_TRUE(shows(pane, "System Firmware")) << "the firmware lists read before stay";
    EXPECT_EQ(system->checks, 0);

    // The same pane now gets a working starter. A refused start must not leave it believing that
    // work is under way, or this request would be turned down.
    auto waker = std::make_shared<SignalWaker>();
    pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(waker)));
    request(pane, each.operation);
    waker->wait();
    sync(pane);
    EXPECT_EQ(outcome(), each.next);
  }
}

TEST_F(UpdatesPaneTest, ACheckWhileOneRunsIsRefused) {
  auto pane = shared_pane();
  open(pane);
  // The latch holds the first check inside apply_update, so the second request is certain to meet
  // a running one.
  system->check_gate = std::make_shared<std::latch>(1);
  auto waker = std::make_shared<SignalWaker>();
  pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(waker)));
  request(pane, update_operation::Check{});
  request(pane, update_operation::Check{});
  EXPECT_EQ(outcome(), "failed: an update check is already running");
  // Opened before the wait: with the gate shut the worker would never finish and wait() would not
  // return.
  system->check_gate->count_down();
  waker->wait();
  sync(pane);
  // The refused request started no second worker, so one check has gone through.
  EXPECT_EQ(system->checks, 1);
}

TEST_F(UpdatesPaneTest, FirmwareWorkFailsAgainstTheUnavailableService) {
  // Written before the pane opens, since the status read fetches the firmware lists.
  kavo_test::write_device(sandbox, R"({"firmware": {"available": false}})");
  auto pane = shared_pane();
  open(pane);
  auto waker = std::make_shared<SignalWaker>();
  pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(waker)));
  EXPECT_TRUE(shows(pane, "fwupd reported: the firmware service is not available"));
  // The installation is answered within the request itself, while the refresh below goes to a
  // worker; so only the refresh needs a wait and a further sync.
  request(pane, update_operation::InstallFirmware{});
  EXPECT_EQ(outcome(), "failed: Firmware upgrades could not be installed: the firmware service is not available");
  request(pane, update_operation::RefreshFirmware{});
  EXPECT_TRUE(shows(pane, "Refreshing…"));
  waker->wait();
  sync(pane);
  EXPECT_TRUE(shows(pane, "Try again"));
  EXPECT_EQ(outcome(), "failed: Firmware metadata could not be refreshed: the firmware service is not available");
}

// Whether the switch of automatic updates on the page the pane would build
// now takes a click.
bool automatic_switch_enabled(const UpdatesPane& pane) {
  // The page is kept in a local because the toggle found below points into it.
  auto page = pane.fresh_page();
  const auto* toggle = kavo_test::find_widget<kavo_ui::Toggle>(*page, automatic_key);
  // A page without the switch counts as disabled, so a missing control fails a test that expects
  // an enabled one.
  return toggle != nullptr && toggle->enabled_flag();
}

// The position the switch of automatic updates shows.
bool automatic_switch_on(const UpdatesPane& pane) {
  // Reads the pane's own document, which holds the wanted position while a change runs and the old
  // one again after a refusal.
  return pane.own_document().get(ObjId::root(), automatic_key)->value().scalar()->as_bool() == true;
}

TEST_F(UpdatesPaneTest, AChangeOfTheSystemRunsOnAWorkerWhileItsSwitchWaits) {
  auto pane = shared_pane();
  open(pane);
  // Not request(), which would run the held job at once: this leaves the pane between the question
  // and the answer, the state looked at below.
  start_request(pane, update_operation::SetAutomatic{false});
  EXPECT_EQ(outcome(), "running");
  EXPECT_EQ(system->timer_changes, 0) << "nothing runs on the window's thread";
  EXPECT_FALSE(automatic_switch_enabled(pane));
  EXPECT_FALSE(automatic_switch_on(pane)) << "the switch holds the wanted position";

  // Only now does the change reach the fake, and the sync after it brings the answer and frees the
  // switch.
  held->run_all();
  sync(pane);
  EXPECT_EQ(outcome(), "succeeded: automatic-update timer changed");
  EXPECT_EQ(system->timer, false);
  EXPECT_TRUE(automatic_switch_enabled(pane));
  EXPECT_FALSE(automatic_switch_on(pane));
}

TEST_F(UpdatesPaneTest, AChangeWhoseWorkerFailsEndsFailedAndPutsItsControlBack) {
  struct Case {
    std::string name;
    // A function and not a ready starter, so that each case makes its own when it is needed.
    std::function<WorkerStarter()> starter;
    UpdateOperation operation;
    std::string outcome;
  };
  // The two starters fail at different points: refusing_threads at the start of the thread,
  // dropping_results after it, when no answer comes back. The messages differ accordingly, and
  // each begins with the words of its own operation.
  const std::vector<Case> cases = {
      {"cannot start",
       [] { return WorkerStarter::refusing_threads(); },
       update_operation::SetAutomatic{false},
       "failed: Automatic updates could not be changed: no worker thread could be started"},
      {"no answer",
       [] { return WorkerStarter::dropping_results(); },
       update_operation::SetAutomatic{false},
       "failed: Automatic updates could not be changed: worker stopped"},
      {"no answer",
       [] { return WorkerStarter::dropping_results(); },
       update_operation::SetMetered{true},
       "failed: Metered-network policy could not be changed: worker stopped"},
      {"no answer",
       [] { return WorkerStarter::dropping_results(); },
       update_operation::Rollback{},
       "failed: Rolling back failed: worker stopped"},
      {"no answer",
       [] { return WorkerStarter::dropping_results(); },
       update_operation::Restart{},
       "failed: Restarting into the staged update failed: worker stopped"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name + " " + update_operation_text(each.operation));
    auto pane = shared_pane();
    open(pane);
    pane.use_workers(each.starter());
    start_request(pane, each.operation);
    // The request's own sync starts the work; this one finds that its worker has gone.
    sync(pane);
    EXPECT_EQ(outcome(), each.outcome);
    // The cases share one FakeSystem, so these start values also show that no earlier case has
    // changed it.
    EXPECT_EQ(system->timer, true);
    EXPECT_EQ(system->metered, false);
    EXPECT_EQ(system->rollbacks + system->restarts, 0);
    EXPECT_TRUE(automatic_switch_on(pane));
    EXPECT_TRUE(automatic_switch_enabled(pane)) << "the pane is usable after";
  }
}

// A folder where "settings.json" belongs: no one can write over it.
class UnwritableUpdatePrefs : public UpdatesPaneTest {
protected:
  std::filesystem::path store() const { return sandbox.config / "kavo" / "settings.json"; }
  void make_unwritable() const {
    // The file is removed first, since create_directories cannot make a folder where a file
    // stands.
    std::filesystem::remove(store());
    std::filesystem::create_directories(store());
  }
  // Uses the pane's own prefix constant and the sandbox path, because the full sentence names the
  // file.
  std::string not_saved() const {
    return std::string(setting_not_saved_prefix) + "could not read " + store().string() +
           ": it is a folder, not a file";
  }
};

TEST_F(UnwritableUpdatePrefs, ATimerChoiceThatCannotBeStoredFailsAndChangesNothing) {
  auto pane = shared_pane();
  open(pane);
  // Done after open, so the pane has read its settings as usual and only the coming save fails.
  make_unwritable();
  request(pane, update_operation::SetAutomatic{false});
  EXPECT_EQ(outcome(), "failed: " + not_saved());
  // The store is tried before the system: a choice that cannot be kept must not reach the timer,
  // or the two would disagree.
  EXPECT_EQ(system->timer_changes, 0) << "the timer is not changed";
  EXPECT_EQ(system->timer, true);
  EXPECT_TRUE(automatic_switch_on(pane)) << "the switch shows the stored choice";
  EXPECT_TRUE(shows(pane, not_saved()));

  // remove() takes away a folder only when it is empty, as this one is. With the path free again,
  // the same request can be saved and carried out.
  std::filesystem::remove(store());
  request(pane, update_operation::SetAutomatic{false});
  EXPECT_EQ(outcome(), "succeeded: automatic-update timer changed");
  EXPECT_EQ(system->timer, false);
  EXPECT_EQ(stored_updates()["auto"], false);
  EXPECT_FALSE(shows(pane, not_saved())) << "the line goes after a save";
}

TEST_F(UnwritableUpdatePrefs, ATimerChangeThatDidNotTakeAndCannotBePutBackInTheStoreSaysSo) {
  system->timer_ignores_changes = true;
  auto pane = shared_pane();
  open(pane);
  // The job is held so that the store can change in between: false is saved, the path becomes a
  // folder, the timer ignores the change, and putting true back then fails.
  start_request(pane, update_operation::SetAutomatic{false});
  EXPECT_EQ(stored_updates()["auto"], false) << "the choice is stored before the change";
  make_unwritable();
  held->run_all();
  sync(pane);
  // Only the beginning is compared; the line about the failed save is looked for on the page
  // below.
  EXPECT_TRUE(outcome().starts_with("failed: the system did not accept the automatic-update timer change. " +
                                    std::string(put_back_failed_text)))
      << "the answer says the refused choice stays stored: " << outcome();
  // The refused choice could not be taken out of the store, so here the switch must go by the
  // timer, which is still on.
  EXPECT_TRUE(automatic_switch_on(pane)) << "the switch shows the system's timer";
  EXPECT_TRUE(shows(pane, not_saved()));
}

TEST_F(UnwritableUpdatePrefs, ACheckWhoseTimeCannotBeStoredFailsAndShowsTheStoredTime) {
  kavo_test::write_file(store(),
                        R"({"version": 1, "updates": {"auto": true, "channel": "Beta", "last_checked": "Yesterday"}})");
  auto pane = shared_pane();
  open(pane);
  // "Yesterday" has been read by now. The check itself will succeed and stage a version; what
  // fails is storing its time, and that alone turns the answer into a failure.
  make_unwritable();
  auto waker = std::make_shared<SignalWaker>();
  pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(waker)));
  request(pane, update_operation::Check{});
  waker->wait();
  sync(pane);
  EXPECT_EQ(outcome(), "failed: " + not_saved());
  EXPECT_TRUE(shows(pane, not_saved()));
  EXPECT_TRUE(shows(pane, "Yesterday")) << "the stored time of the last check";
  EXPECT_FALSE(shows(pane, "Saturday 12 December 2026 14:05"));
  EXPECT_TRUE(shows(pane, "Update ready: 42.20261210.0")) << "what the check found is shown";
}

// Each outcome stands in the card of the control that asked for it, none in
// a card above the first.
TEST_F(UpdatesPaneTest, EachOutcomeStandsInTheCardOfItsControl) {
  // arrange sets up the fake before the pane exists, card is the title of the card that must carry
  // the line, and line is the text looked for inside it.
  const struct {
    std::string name;
    std::function<void(FakeSystem&)> arrange;
    UpdateOperation operation;
    std::string card;
    std::string line;
  } cases[] = {
      {"a rollback done",
       [](FakeSystem&) {},
       update_operation::Rollback{},
       "Go back to the previous image",
       "Done. The previous image is what this machine will boot next. Restart when you are ready — nothing has been "
       "removed, so this is reversible."},
      {"a rollback refused",
       [](FakeSystem& s) { s.rollback_result = std::unexpected("kavo-deployment-rollback.service failed"); },
       update_operation::Rollback{},
       "Go back to the previous image",
       "Rolling back failed: kavo-deployment-rollback.service failed"},
      {"a restart refused",
       [](FakeSystem& s) {
         s.staged = "42.20261210.0";
         s.restart_result = std::unexpected("Access denied");
       },
       update_operation::Restart{},
       "Software updates",
       "Restarting into the staged update failed: Access denied"},
      {"a timer the system kept",
       [](FakeSystem& s) { s.timer_ignores_changes = true; },
       update_operation::SetAutomatic{false},
       "Details",
       "Automatic updates are still on. The system did not accept the change."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each case, made before the pane takes its pointer; otherwise a failure
    // arranged for one case would reach the next.
    system = std::make_shared<FakeSystem>();
    c.arrange(*system);
    auto pane = shared_pane();
    open(pane);
    request(pane, c.operation);
    // Held in a local, because the card pointers collected below point into this page.
    const auto page = pane.fresh_page();
    const kavo_ui::Card* card = nullptr;
    for (const auto* each : kavo_test::find_all<kavo_ui::Card>(*page)) {
      // The title is optional, so a card without one matches no case and is passed over.
      if (each->title() == std::optional<std::string>(c.card)) {
        card = each;
      }
    }
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*card), c.line)) << "in the card of the control";
    EXPECT_EQ(kavo_test::card_titles(*page).front(), "Update overview") << "no card above the first";
  }
}

// A status that could not be read speaks of the whole page: the band under
// the header says so, no card above the first.
TEST_F(UpdatesPaneTest, AStatusThatCouldNotBeReadIsThePagesLine) {
  auto pane = shared_pane();
  // The steps are written out because open() would set its own workers. The first sync starts a
  // read that gets no answer, and the second notices it and ends the reading state.
  pane.use_workers(WorkerStarter::dropping_results());
  sync(pane);
  sync(pane);
  ASSERT_FALSE(pane.reading_status());
  EXPECT_EQ(pane.page_line(), "The update status could not be read: worker stopped");
  EXPECT_EQ(kavo_test::card_titles(*pane.fresh_page()).front(), "Update overview");
}

// "Up to date" only once a check has said so: not while the status is read,
// nor when no check has ever run.
TEST_F(UpdatesPaneTest, TheSystemIsUpToDateOnlyOnceACheckHasRun) {
  // An absent file and a stored "Never" have to give the same sentence; a stored time such as
  // "Yesterday" is what allows "up to date".
  const struct {
    std::optional<std::string> last_checked;
    std::string says;
  } cases[] = {
      {std::nullopt, "This machine has not checked for updates yet."},
      {"Never", "This machine has not checked for updates yet."},
      {"Yesterday", "Your system is up to date."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_checked.value_or("none stored"));
    // Clears what an earlier case wrote, so that the case without a stored time starts with no
    // file. Removing a file that is not there is no error.
    std::filesystem::remove(sandbox.config / "kavo" / "settings.json");
    if (c.last_checked) {
      kavo_test::write_file(sandbox.config / "kavo" / "settings.json",
                            R"({"version": 1, "updates": {"auto": true, "channel": "Stable", "last_checked": ")" +
                                *c.last_checked + R"("}})");
    }
    auto pane = shared_pane();
    // Written out in place of open(), which would run the read at once and leave no moment to look
    // at the page while it is reading.
    pane.use_workers(WorkerStarter::holding(held));
    sync(pane);
    ASSERT_TRUE(pane.reading_status());
    EXPECT_FALSE(shows(pane, "Your system is up to date.")) << "while the status is read";
    EXPECT_FALSE(shows(pane, "This machine has not checked for updates yet."));
    held->run_all();
    sync(pane);
    ASSERT_FALSE(pane.reading_status());
    EXPECT_TRUE(shows(pane, c.says));
  }
}

} // namespace
} // namespace settings::panes

namespace settings::panes {
namespace {

using os_actions::firmware::FirmwareInstallEvent;
namespace event = os_actions::firmware::install_event;

// The Updates pane whose installer hands out channels the test fills itself.
class FirmwareInstallTest : public UpdatesPaneTest {
protected:
  // One update is offered and the install list is empty, before a pane reads the device; the
  // events of an installation come from the test's channel.
  FirmwareInstallTest() {
    kavo_test::write_device(
        sandbox, R"({"firmware": {"updates": [{"name": "System Firmware"}], "history": [], "install": []}})");
  }

  UpdatesPane installing_pane() {
    auto services = fake_services(system);
    // The lambda captures this, so a pane made here must not outlive the fixture. It ignores the
    // wake callback, so a test has to sync the pane, or ask for a frame, after sending an event.
    services.start_firmware_install = [this](const std::vector<os_actions::firmware::FirmwareUpdate>&,
                                             const std::function<void()>&) {
      ++installs;
      auto [sender, receiver] = channel::make_channel<FirmwareInstallEvent>();
      // Replaces the sender of an earlier installation, so installer belongs to the newest one.
      installer.emplace(std::move(sender));
      return std::expected<channel::Receiver<FirmwareInstallEvent>, std::string>(std::move(receiver));
    };
    return UpdatesPane(std::move(services)).with_requests(requests).with_status(status.records);
  }

  // The test's end of the stream, empty until an installation starts. Resetting it closes the
  // channel, which the pane sees as an installer that stopped.
  std::optional<channel::Sender<FirmwareInstallEvent>> installer;
  int installs = 0;
};

TEST_F(FirmwareInstallTest, EventsEndTheInstallationOnceAndAStreamThatClosesEarlyFailsIt) {
  auto pane = installing_pane();
  open(pane);
  request(pane, update_operation::InstallFirmware{});
  EXPECT_EQ(outcome(), "running");
  // While events may still come, the pane asks to be synced even when the window is idle. This
  // must end with the installation, as checked below, or the window would go on syncing for
  // nothing.
  EXPECT_TRUE(pane.needs_idle_sync());
  installer->send(event::Progress{"Writing…", 10});
  // The sender goes after a progress event but before Finished. The one sync below has to take the
  // event and then notice the closed stream, which makes the installation fail.
  installer.reset();
  sync(pane);
  EXPECT_EQ(outcome(), "failed: Firmware installation failed: firmware installer stopped");
  EXPECT_TRUE(shows(pane, "Firmware installation failed: firmware installer stopped"));
  EXPECT_FALSE(pane.needs_idle_sync());
  EXPECT_FALSE(pane.needs_redraw());

  // The next request is carried out.
  request(pane, update_operation::InstallFirmware{});
  EXPECT_EQ(installs, 2);
  installer->send(event::Preparing{2});
  // Both events wait in the channel for a single sync. The sender stays open this time, so it is
  // Finished that ends the installation and not the closing of the stream.
  installer->send(event::Finished{true});
  sync(pane);
  EXPECT_EQ(outcome(), "succeeded: firmware installation finished");
  EXPECT_TRUE(shows(pane, "Firmware installation finished. Restart to activate the update."));
  EXPECT_FALSE(pane.needs_idle_sync());
}

// The percent and text the page's installation rows show.
std::string shown_progress(const UpdatesPane& pane) {
  auto page = pane.fresh_page();
  const auto* bar = kavo_test::find_widget<kavo_ui::ProgressBar>(*page);
  // The bar exists only in some states of the page; the placeholder makes a failed comparison
  // readable and avoids a null pointer.
  if (bar == nullptr) {
    return "<no bar>";
  }
  const auto texts = kavo_test::page_texts(*page);
  const auto installing = std::find(texts.begin(), texts.end(), "Installing");
  // The fraction is scaled and rounded, so 0.1 gives 10 despite floating-point error. The row's
  // text is the entry right after its label; a missing label, or one in last place, gives "<no
  // row>".
  return std::to_string(std::lround(bar->fraction() * 100)) + " " +
         (installing != texts.end() && installing + 1 != texts.end() ? *(installing + 1) : "<no row>");
}

TEST_F(FirmwareInstallTest, ThePageFollowsTheInstallation) {
  auto pane = installing_pane();
  open(pane);
  request(pane, update_operation::InstallFirmware{});
  installer->send(event::Preparing{2});
  sync(pane);
  EXPECT_EQ(shown_progress(pane), "0 Preparing 2 update(s)…");
  // The percentages arrive as 10, 5, 0, 30 and the page shows 10, 10, 10, 30: a lower value does
  // not move the bar back.
  for (const auto& [percent, shown] : std::vector<std::pair<int, std::string>>{
           {10, "10 Writing…"}, {5, "10 Writing…"}, {0, "10 Writing…"}, {30, "30 Writing…"}}) {
    installer->send(event::Progress{"Writing…", static_cast<std::uint8_t>(percent)});
    sync(pane);
    EXPECT_EQ(shown_progress(pane), shown) << percent;
  }

  // The daemon has moved the update into its history when it reports the end.
  kavo_test::write_device(sandbox, R"({"firmware": {"updates": [], "install": [], "history": [
      {"name": "System Firmware", "state": "success", "previous_version": "0.1.12", "new_version": "0.1.14"}]}})");
  // Sent only after the device file was rewritten, because the pane reads the lists again when the
  // installation ends and must find the update in the history.
  installer->send(event::Finished{true});
  sync(pane);
  EXPECT_EQ(outcome(), "succeeded: firmware installation finished");
  const auto titles = kavo_test::card_titles(*pane.fresh_page());
  EXPECT_EQ(titles.front(), "Update overview") << "the firmware card tells it, no card above the first";
  // at() throws on a list that is too short, so a missing card fails the test instead of reading
  // past the end.
  EXPECT_EQ(titles.at(3), "Firmware history");
  const auto page = pane.fresh_page();
  std::vector<std::string> telling;
  // Every card is searched, not only the expected one, so a second copy of the line in another
  // card would fail the comparison below.
  for (auto* card : kavo_test::find_all<kavo_ui::Card>(*page)) {
    if (kavo_test::shows(kavo_test::page_texts(*card),
                         "Firmware installation finished. Restart to activate the update.")) {
      telling.push_back(card->title().value_or(""));
    }
  }
  EXPECT_EQ(telling, std::vector<std::string>{"Device firmware"});
  for (const auto* text : {"Firmware installation finished. Restart to activate the update.",
                           "Device firmware is up to date",
                           "Activation",
                           "Restart required",
                           "Restart now",
                           "0.1.12 → 0.1.14 · success"}) {
    EXPECT_TRUE(shows(pane, text)) << text;
  }
  EXPECT_FALSE(shows(pane, "Check firmware"));
}

TEST_F(FirmwareInstallTest, TheWindowDrawsTheProgress) {
  kavo_ui::LaunchDescription description;
  description.app_factory = [this] { return kavo_ui::boxed(installing_pane()); };
  kavo_ui::testing::DriverOptions options;
  options.size = kavo_ui::SurfaceSize{1280, 1600, 1.0};
  auto driver = std::move(kavo_ui::testing::Driver::open(std::move(description), options).value());
  auto* pane = kavo_test::find_widget<UpdatesPane>(driver->root());
  // No held workers are set in this test, so the read ends in its own time and frames are run
  // until it has.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !pane->reading_status(); }));
  start_request(*pane, update_operation::InstallFirmware{});
  installer->send(event::Progress{"Writing System Firmware…", 40});
  // The fake installer never calls the wake callback, so the test has to ask for the frame that
  // takes up the event.
  driver->loop().request_frame();
  driver->pump();
  EXPECT_EQ(shown_progress(*pane), "40 Writing System Firmware…");
  // Looked up in the window's tree and not on a fresh page, because the filled rectangle belongs
  // to a bar that has been laid out and drawn.
  const auto* bar = kavo_test::find_widget<kavo_ui::ProgressBar>(driver->root());
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(bar->fill_rect().x1, bar->fill_rect().x0) << "the bar is drawn filled";
  if (const char* shot = std::getenv("KAVO_UPDATES_INSTALLING_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
}

TEST_F(FirmwareInstallTest, TheWindowShowsTheFirmwareLoadingFormUntilTheStatusIsRead) {
  kavo_ui::LaunchDescription description;
  description.app_factory = [this] {
    auto pane = installing_pane();
    // Set inside the factory, before the window owns the pane, so that its first sync cannot start
    // the read on other workers.
    pane.use_workers(WorkerStarter::holding(held));
    return kavo_ui::boxed(std::move(pane));
  };
  auto driver = std::move(kavo_ui::testing::Driver::open(std::move(description)).value());
  driver->pump();
  auto* pane = kavo_test::find_widget<UpdatesPane>(driver->root());
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->reading_status());
  auto texts = kavo_test::page_texts(driver->root());
  EXPECT_TRUE(kavo_test::shows(texts, "Querying firmware inventory…"));
  // These texts state a result or offer work on it, which the page cannot do before the firmware
  // lists are known.
  for (const auto* early :
       {"Device firmware is up to date", "Check firmware", "Up to date", "Install firmware upgrades"}) {
    EXPECT_FALSE(kavo_test::shows(texts, early)) << early;
  }

  // Exactly one job: the frames drawn so far have started the status read once and not again at
  // each sync.
  ASSERT_EQ(held->run_all(), 1U);
  // Running the job by hand draws nothing; a frame is needed for the window to take up the answer
  // and rebuild the page.
  driver->loop().request_frame();
  driver->pump();
  EXPECT_FALSE(pane->reading_status());
  texts = kavo_test::page_texts(driver->root());
  for (const auto* shown : {"System Firmware", "Update available", "Updates available", "Install firmware upgrades"}) {
    EXPECT_TRUE(kavo_test::shows(texts, shown)) << shown;
  }
  EXPECT_FALSE(kavo_test::shows(texts, "Querying firmware inventory…"));
}

TEST_F(FirmwareInstallTest, FirmwareWorkRefusesMoreFirmwareWork) {
  auto pane = installing_pane();
  open(pane);
  request(pane, update_operation::InstallFirmware{});
  // No event has been sent and the sender is still open, so the installation is certainly running
  // when the refresh is asked for.
  request(pane, update_operation::RefreshFirmware{});
  EXPECT_EQ(outcome(), "failed: firmware work is already in progress");
  // The refusal goes to the one who asked, through the status; the page of the running
  // installation does not carry it as a notice.
  EXPECT_FALSE(shows(pane, "Firmware work is already in progress"));
  EXPECT_EQ(installs, 1);
}

} // namespace
} // namespace settings::panes
