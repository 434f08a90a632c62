// The Printers pane's presses that change queues and jobs, by a person and
// by a request, against a scripted printing service.

#include "printers_fixture.hpp"

#include "panes/printers/printer_ids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>

namespace settings::panes::testing {
namespace {

namespace op = printer_operation;
using printing::QueueState;

// Drives the pane through the fixture: a test publishes a request or puts a press in the pane's
// document, and the next frame lets the pane act on it, with the service call made on a worker.
// The answer reaches the pane only in a frame that runs after the worker's wake, so the tests
// finish a change with finish_change before they check its outcome. Results are read in three
// places: the calls the script recorded, the operation status that requests report to, and the
// pane's own status line. The cases cover changes waiting their turn, removals that need
// confirming, and requests for items the pane has not read yet.
const std::string completed(printer_text::operation_completed);

printing::PrintQueue queue_in(std::string name, QueueState state) {
  auto queue = queue_named(std::move(name));
  queue.state = state;
  return queue;
}

// A pane that has read two queues and one job.
struct OpenWorld : PrintersWorld {
  // The lists are set before open(), because the poll that open() starts is what reads them into
  // the pane. One ready and one paused queue let the tests toggle in both directions.
  OpenWorld() {
    script->queues =
        std::vector<printing::PrintQueue>{queue_in("Office", QueueState::ready), queue_in("Home", QueueState::paused)};
    script->jobs = std::vector<printing::PrintJob>{job_numbered("42")};
    open();
  }
  // Returns a copy taken under the lock, since workers append to the same vector in record().
  std::vector<std::string> calls() {
    std::lock_guard guard(script->lock);
    return script->calls;
  }
  // A poll whose scanners cannot be read leaves a problem on the status line.
  void show_problem() {
    script->scanners = std::unexpected("sane: busy");
    // Moving the clock by a whole interval makes the next poll due: sync() starts it, and answer()
    // waits for its wake and runs the frame that takes the failed scanner read.
    advance(printer_poll_interval);
    sync();
    answer();
    // Scanners read well again from here on, so a poll that follows a change cannot put the same
    // problem back on the status line.
    script->scanners = std::vector<printing::Scanner>{};
  }
  // Builds a new page on each call and matches a whole text, not a part of one.
  bool page_shows(std::string_view text) const {
    const auto texts = page();
    return std::ranges::find(texts, text) != texts.end();
  }
};

TEST(PrinterOperations, ARequestIsCarriedOutAndEndsWithItsOutcome) {
  struct Case {
    PrinterOperation operation;
    std::string call;
  };
  const std::vector<Case> cases = {
      {op::SetDefault{"Home"}, "set_default Home"},
      {op::SetEnabled{"Home", true}, "set_enabled Home true"},
      {op::SetEnabled{"Office", false}, "set_enabled Office false"},
      // The pane's view is a poll old; the request says which way the runner
      // found the live queue should go.
      {op::SetEnabled{"Office", true}, "set_enabled Office true"},
      {op::CancelJob{"42"}, "cancel_job 42"},
      {op::RetryJob{"42"}, "retry_job 42"},
  };
  for (const auto& c : cases) {
    const std::string text = PrintersWorld::text_of(c.operation);
    SCOPED_TRACE(text);
    OpenWorld world;
    world.show_problem();
    // The problem must be showing first; otherwise the empty status line checked after the change
    // would not prove that the success cleared it.
    ASSERT_EQ(world.pane.shown_status(), "Scanners: sane: busy");
    world.request(c.operation);
    world.sync();
    EXPECT_TRUE(world.pane.is_changing());
    world.finish_change();
    EXPECT_EQ(world.calls(), std::vector<std::string>{c.call});
    EXPECT_EQ(world.status.snapshot(), OperationStatus::succeeded(text, completed));
    EXPECT_EQ(world.pane.shown_status(), std::nullopt);
    // The clock has not moved since the last poll, so this refresh cannot come from the interval
    // running out.
    EXPECT_TRUE(world.pane.is_refreshing());
  }
}

TEST(PrinterOperations, APersonsPressActsWithoutTouchingTheOperationStatus) {
  struct Case {
    std::string press;
    std::string call;
  };
  // The same "enabled" control goes either way, depending on the state the pane last read: Home is
  // paused, so a press sends true; Office is ready, so a press sends false.
  const std::vector<Case> cases = {
      {printer_control_id("enabled", "Home"), "set_enabled Home true"},
      {printer_control_id("enabled", "Office"), "set_enabled Office false"},
      {job_control_id("cancel", "42"), "cancel_job 42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    OpenWorld world;
    // Errors are keyed by operation name, which is the call's text up to its first space:
    // "set_enabled Home true" gives "set_enabled".
    world.script->errors = {{c.call.substr(0, c.call.find(' ')), "cups: forbidden"}};
    world.press(c.press);
    world.sync();
    world.finish_change();
    EXPECT_EQ(world.calls(), std::vector<std::string>{c.call});
    EXPECT_EQ(world.pane.shown_status(), "cups: forbidden");
    // No request was made, so the failure shows on the pane's status line alone and the operation
    // status stays idle.
    EXPECT_EQ(world.status.snapshot(), OperationStatus::idle());
    EXPECT_TRUE(world.pane.is_refreshing());
  }
}

// The window goes on while the service works; a press made meanwhile waits
// for the running change and is then carried out.
TEST(PrinterOperations, ChangesRunOneAtATimeOffTheWindowsThread) {
  OpenWorld world;
  auto gate = std::make_shared<std::latch>(1);
  // record() waits at this gate before it notes the call, which keeps the first change running
  // while the second press is made.
  world.script->change_gate = gate;
  world.request(op::SetDefault{"Home"});
  world.sync();
  world.press(job_control_id("cancel", "42"));
  world.sync();
  EXPECT_TRUE(world.pane.is_changing());
  EXPECT_EQ(world.status.snapshot(), OperationStatus::running(PrintersWorld::text_of(op::SetDefault{"Home"})));
  // The press is still set in the pane's document, which is how it is kept until the running
  // change has ended.
  EXPECT_EQ(world.key(job_control_id("cancel", "42")), true);
  // The gate has to open before finish_change(), which would otherwise wait for a wake that the
  // held worker cannot give.
  gate->count_down();
  world.finish_change();
  EXPECT_EQ(world.status.snapshot(),
            OperationStatus::succeeded(PrintersWorld::text_of(op::SetDefault{"Home"}), completed));
  // finish_change() stops at the first frame with no change running, so one more frame is given
  // for the waiting press to start its own change.
  world.sync();
  world.finish_change();
  EXPECT_EQ(world.calls(), (std::vector<std::string>{"set_default Home", "cancel_job 42"}));
  EXPECT_EQ(world.key(job_control_id("cancel", "42")), false);
  // The cancel came from a press, so the status still holds the outcome of the request before it.
  EXPECT_EQ(world.status.snapshot(),
            OperationStatus::succeeded(PrintersWorld::text_of(op::SetDefault{"Home"}), completed));
}

// The change is the program's once started: the page going changes nothing
// of its answer, and the next page of the section shows it to its end.
TEST(PrinterOperations, ANewPageShowsTheChangeThePageBeforeLeftRunning) {
  OpenWorld world;
  auto gate = std::make_shared<std::latch>(1);
  world.script->change_gate = gate;
  world.script->errors = {{"cancel_job", "cups: not-authorized"}};
  const std::string text = PrintersWorld::text_of(op::CancelJob{"42"});
  world.request(op::CancelJob{"42"});
  world.sync();
  ASSERT_TRUE(world.pane.is_changing());

  // A second pane with its own document and backend object, sharing the script, request cell,
  // status records and wake with the first.
  PrintersPane next = PrintersPane(std::make_shared<ScriptedPrinting>(world.script))
                          .with_requests(world.requests)
                          .with_status(world.status.records);
  next.use_workers(WorkerStarter(kavo_ui::WakeHandle(world.wake)));
  kavo_ui::StateDocument document;
  // Syncs the new pane alone. From here the old one gets no frames, so the outcome has to arrive
  // through the new one.
  auto sync_next = [&] {
    world.status.records->advance();
    kavo_ui::SyncContext context(world.now);
    next.sync(document, context);
  };
  sync_next();
  EXPECT_TRUE(next.is_changing());
  EXPECT_EQ(world.status.snapshot(), OperationStatus::running(text));
  gate->count_down();
  // The loop is written out because finish_change() watches and syncs the old pane.
  while (next.is_changing()) {
    world.wake->wait();
    sync_next();
  }
  EXPECT_EQ(next.shown_status(), "cups: not-authorized");
  EXPECT_EQ(world.status.snapshot(), OperationStatus::failed(text, "cups: not-authorized"));
  // The new pane sees the same request cell, yet the cancel is made once: it follows the running
  // change and does not start it again.
  EXPECT_EQ(world.calls(), std::vector<std::string>{"cancel_job 42"});
}

TEST(PrinterOperations, AFailedRequestFailsWithTheServicesText) {
  OpenWorld world;
  world.script->errors = {{"cancel_job", "E"}};
  world.request(op::CancelJob{"42"});
  world.sync();
  world.finish_change();
  EXPECT_EQ(world.status.snapshot(), OperationStatus::failed(PrintersWorld::text_of(op::CancelJob{"42"}), "E"));
  EXPECT_EQ(world.pane.shown_status(), "E");
}

TEST(PrinterOperations, ARequestedRemovalWaitsForItsConfirmation) {
  OpenWorld world;
  const std::string remove = PrintersWorld::text_of(op::Remove{"Home"});
  world.request(op::Remove{"Home"});
  world.sync();
  // The request alone calls nothing; it only opens the confirmation on Home's row.
  EXPECT_TRUE(world.calls().empty());
  EXPECT_EQ(world.pane.removal_pending(), "Home");
  EXPECT_EQ(world.status.snapshot(), OperationStatus::awaiting_confirmation(remove));
  EXPECT_TRUE(world.page_shows("Remove printer"));

  // A person's pause elsewhere is carried out and does not end the request.
  world.press(printer_control_id("enabled", "Office"));
  world.sync();
  world.finish_change();
  EXPECT_EQ(world.calls(), std::vector<std::string>{"set_enabled Office false"});
  EXPECT_EQ(world.status.snapshot(), OperationStatus::awaiting_confirmation(remove));

  // Only this press leads to the service call, and its outcome completes the request that has been
  // waiting since the first frame.
  world.press(printer_control_id("confirm_remove", "Home"));
  world.sync();
  world.finish_change();
  EXPECT_EQ(world.calls(), (std::vector<std::string>{"set_enabled Office false", "remove_queue Home"}));
  EXPECT_EQ(world.status.snapshot(), OperationStatus::succeeded(remove, completed));
  EXPECT_EQ(world.pane.removal_pending(), std::nullopt);
  EXPECT_FALSE(world.page_shows("Remove printer"));
}

TEST(PrinterOperations, ARequestedRemovalThatCanNoLongerBeConfirmedEnds) {
  struct Case {
    std::string name;
    std::string press;
    std::vector<std::string> calls;
    std::optional<std::string> pending;
  };
  // Asking to remove Office moves the pending removal there without a call. Confirming Office
  // removes it and leaves nothing pending. Either way Home's request ends as failed.
  const std::vector<Case> cases = {
      {"another queue's removal is asked for", printer_control_id("remove", "Office"), {}, "Office"},
      {"another queue is removed", printer_control_id("confirm_remove", "Office"), {"remove_queue Office"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWorld world;
    const std::string remove = PrintersWorld::text_of(op::Remove{"Home"});
    world.request(op::Remove{"Home"});
    world.sync();
    world.press(c.press);
    world.sync();
    world.finish_change();
    EXPECT_EQ(world.calls(), c.calls);
    EXPECT_EQ(world.status.snapshot(),
              OperationStatus::failed(remove, std::string(printer_text::removal_not_confirmed)));
    EXPECT_EQ(world.pane.removal_pending(), c.pending);
  }
}

TEST(PrinterOperations, ARemovalGivenUpByTheRunnerIsNoLongerOffered) {
  OpenWorld world;
  world.request(op::Remove{"Home"});
  world.sync();
  ASSERT_EQ(world.pane.removal_pending(), "Home");
  // The runner cancels an operation that only waits for a confirmation.
  world.status.publish(OperationStatus::idle());
  // The pane learns of the withdrawal in this frame, which moves the status records on before the
  // pane syncs.
  world.sync();
  EXPECT_EQ(world.pane.removal_pending(), std::nullopt);
  EXPECT_FALSE(world.page_shows("Remove printer"));
  EXPECT_TRUE(world.calls().empty());
}

TEST(PrinterOperations, NamesThatReadAlikeAreRemovedOneAtATime) {
  PrintersWorld world;
  // Both names reduce to the segment office_laser_2, so the press below finds the right queue only
  // if their control ids differ. The base world is used so that these queues are in place before
  // the first poll.
  world.script->queues =
      std::vector<printing::PrintQueue>{queue_named("Office_Laser-2"), queue_named("office_laser_2")};
  world.open();
  world.request(op::Remove{"office_laser_2"});
  world.sync();
  EXPECT_EQ(world.pane.removal_pending(), "office_laser_2");
  world.press(printer_control_id("confirm_remove", "office_laser_2"));
  world.sync();
  world.finish_change();
  {
    std::lock_guard guard(world.script->lock);
    EXPECT_EQ(world.script->calls, std::vector<std::string>{"remove_queue office_laser_2"});
  }
  EXPECT_EQ(world.status.snapshot(),
            OperationStatus::succeeded(PrintersWorld::text_of(op::Remove{"office_laser_2"}), completed));
}

// A request for an item the lists do not hold waits for the first poll that
// began after it; still missing then, it fails and its press is dropped.
TEST(PrinterOperations, ARequestForAMissingItemFailsAndLeavesNoPressBehind) {
  struct Case {
    PrinterOperation operation;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {op::CancelJob{"77"}, printer_text::job_gone},
      {op::SetDefault{"Lobby"}, printer_text::queue_gone},
  };
  for (const auto& c : cases) {
    const std::string text = PrintersWorld::text_of(c.operation);
    SCOPED_TRACE(text);
    OpenWorld world;
    auto gate = std::make_shared<std::latch>(1);
    // Set after the opening poll, so it holds the poll that the request brings about. Once counted
    // down, the latch lets later polls straight through.
    world.script->status_gate = gate;
    // The job or queue existed when the runner checked, and is gone by the
    // pane's next poll.
    world.request(c.operation);
    world.sync();
    EXPECT_TRUE(world.pane.is_refreshing());
    EXPECT_EQ(world.status.snapshot(), OperationStatus::running(text));
    gate->count_down();
    world.answer();
    EXPECT_EQ(world.status.snapshot(), OperationStatus::failed(text, std::string(c.message)));

    // It appears later under the same name: nobody asked to change it now.
    {
      std::lock_guard guard(world.script->lock);
      world.script->jobs->push_back(job_numbered("77"));
      world.script->queues->push_back(queue_named("Lobby"));
    }
    world.advance(printer_poll_interval);
    world.sync();
    world.answer();
    // One more frame with the items now listed, in which a press left over from the failed request
    // would get its chance to act.
    world.sync();
    // Job 42 from the start plus the late 77 shows that the new lists have arrived, so the absence
    // of calls is not due to an unfinished poll.
    EXPECT_EQ(world.pane.job_list().size(), 2U);
    EXPECT_TRUE(world.calls().empty());
  }
}

TEST(PrinterOperations, AnItemThatArrivesWithThePollIsChanged) {
  OpenWorld world;
  {
    std::lock_guard guard(world.script->lock);
    world.script->jobs->push_back(job_numbered("77"));
  }
  world.request(op::CancelJob{"77"});
  world.sync();
  // The frame that takes the poll must also start the change: with none running, finish_change()
  // would return at once and no call would be recorded.
  world.answer();
  world.finish_change();
  EXPECT_EQ(world.calls(), std::vector<std::string>{"cancel_job 77"});
  EXPECT_EQ(world.status.snapshot(),
            OperationStatus::succeeded(PrintersWorld::text_of(op::CancelJob{"77"}), completed));
}

TEST(PrinterOperations, AddingANearbyPrinterReportsOnlyOnTheStatusLine) {
  OpenWorld world;
  world.script->discovered = std::vector<printing::DiscoveredPrinter>{{"ipps://lobby/", "Lobby", std::nullopt}};
  world.press(discover_printers_id);
  world.sync();
  // The search result has to be taken before the add press, because that press names a printer by
  // the id the search returned.
  world.answer();
  world.script->errors = {{"add_driverless", "lpadmin: unable to connect"}};
  world.press(add_printer_id("ipps://lobby/"));
  world.sync();
  world.finish_change();
  EXPECT_EQ(world.calls(), std::vector<std::string>{"add_driverless ipps://lobby/ Lobby"});
  EXPECT_EQ(world.pane.shown_status(), "lpadmin: unable to connect");
  EXPECT_EQ(world.status.snapshot(), OperationStatus::idle());
}

} // namespace
} // namespace settings::panes::testing
