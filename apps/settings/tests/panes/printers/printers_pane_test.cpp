// The Printers pane's polling and searching, driven frame by frame on the
// frame clock against a scripted printing service.

#include "printers_fixture.hpp"

#include "panes/printers/printer_ids.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace settings::panes::testing {
namespace {

using std::chrono::milliseconds;

// Expected statuses below carry these operation texts, so comparing with them also checks that a
// status belongs to this operation and not to some other one.
const std::string refresh = PrintersWorld::text_of(printer_operation::Refresh{});
const std::string discover = PrintersWorld::text_of(printer_operation::Discover{});

std::vector<std::string> names(const std::vector<printing::PrintQueue>& queues) {
  std::vector<std::string> out;
  for (const auto& queue : queues) {
    out.push_back(queue.name);
  }
  return out;
}

std::vector<std::string> ids(const std::vector<printing::PrintJob>& jobs) {
  std::vector<std::string> out;
  for (const auto& job : jobs) {
    out.push_back(job.id);
  }
  return out;
}

// The service answers queues, jobs and scanners separately, and a part that fails keeps the list
// it had. In the second case the queues fail, so "Office" from the first answer stays, while the
// jobs succeed and go from "1" to "2".
TEST(PrintersPane, AFailedReadKeepsItsListAndSaysSo) {
  struct Case {
    std::string name;
    // Each of the three results is a list or an error. An error reaches the status line behind the
    // name of its part, and several are joined with " · ".
    PrintingResult<std::vector<printing::PrintQueue>> queues;
    PrintingResult<std::vector<printing::PrintJob>> jobs;
    PrintingResult<std::vector<printing::Scanner>> scanners;
    // No value means the pane shows no status line at all, which is different from an empty one.
    std::optional<std::string> status_line;
    std::vector<std::string> queue_names;
    std::vector<std::string> job_ids;
    // Zero in the second case, because the scanners fail in both answers and there is no earlier
    // list to keep.
    std::size_t scanner_count;
  };
  using printing::PrintJob;
  using printing::PrintQueue;
  using printing::Scanner;
  const std::vector<Case> cases = {
      {"jobs fail",
       std::vector<PrintQueue>{queue_named("Hall")},
       std::unexpected("cups: forbidden"),
       std::vector<Scanner>{{"airscan:hall", "Hall"}},
       "Jobs: cups: forbidden",
       {"Hall"},
       {"1"},
       1},
      {"queues and scanners fail",
       std::unexpected("A"),
       std::vector<PrintJob>{job_numbered("2")},
       std::unexpected("B"),
       "Printers: A · Scanners: B",
       {"Office"},
       {"2"},
       0},
      {"no errors clear the earlier problem",
       std::vector<PrintQueue>{},
       std::vector<PrintJob>{},
       std::vector<Scanner>{},
       std::nullopt,
       {},
       {},
       0},
  };
  for (const auto& c : cases) {
    PrintersWorld world;
    // The first answer lists one queue and one job and cannot read the scanners.
    world.script->queues = std::vector<PrintQueue>{queue_named("Office")};
    world.script->jobs = std::vector<PrintJob>{job_numbered("1")};
    world.script->scanners = std::unexpected("sane: busy");
    world.open();
    // The problem must really be on the page first, or the last case would say nothing about
    // clearing it.
    ASSERT_EQ(world.pane.shown_status(), "Scanners: sane: busy") << c.name;

    // The script changes only after the first answer, so the lists kept or replaced below come
    // from two different polls.
    world.script->queues = c.queues;
    world.script->jobs = c.jobs;
    world.script->scanners = c.scanners;
    // The press only waits until the next sync, which takes it and starts the poll; answer() then
    // brings the results into the pane.
    world.press(refresh_printers_id);
    world.sync();
    world.answer();

    EXPECT_EQ(world.pane.shown_status(), c.status_line) << c.name;
    EXPECT_EQ(names(world.pane.queue_list()), c.queue_names) << c.name;
    EXPECT_EQ(ids(world.pane.job_list()), c.job_ids) << c.name;
    EXPECT_EQ(world.pane.scanner_list().size(), c.scanner_count) << c.name;
  }
}

// The interval counts from the answer, not from the start of the poll. The poll is held for 50
// frames of 100 ms, that is 5 s, so a pane counting from the start would begin its second poll
// while the first still runs.
TEST(PrintersPane, OnePollAtATimeAndTheNextThreeSecondsAfterTheAnswer) {
  PrintersWorld world;
  // The latch holds the worker inside the status read. It must be in place before the sync that
  // starts the poll.
  world.script->status_gate = std::make_shared<std::latch>(1);
  world.sync();
  // Frames every 100 ms for five seconds while the poll is held open.
  for (int frame = 0; frame < 50; ++frame) {
    world.advance(milliseconds(100));
    world.sync();
    ASSERT_TRUE(world.pane.is_refreshing()) << frame;
  }
  // Opened before the answer is awaited, since the held read cannot end otherwise.
  world.script->status_gate->count_down();
  world.answer();
  // Still one read after five seconds: no second poll ran beside the held one, and none was queued
  // behind it.
  EXPECT_EQ(world.script->status_reads.load(), 1);
  EXPECT_FALSE(world.pane.is_refreshing());

  // 29 frames of 100 ms make 2.9 s, one frame short of the interval.
  for (int frame = 0; frame < 29; ++frame) {
    world.advance(milliseconds(100));
    world.sync();
    ASSERT_FALSE(world.pane.is_refreshing()) << "2.9 s after the answer is too early, frame " << frame;
  }
  // The thirtieth frame reaches exactly 3.0 s, and a poll is due at that moment, not only after
  // it.
  world.advance(milliseconds(100));
  world.sync();
  EXPECT_TRUE(world.pane.is_refreshing());
  // A latch that has reached zero stays open, so this second poll is not held.
  world.answer();
  EXPECT_EQ(world.script->status_reads.load(), 2);
}

// A poll can end with no result at all, either because its worker gave none or because no thread
// could be started. The pane must then stop refreshing, fail the request and still poll again
// later; if it kept waiting, polling would stop for good.
TEST(PrintersPane, AWorkerWithoutAnAnswerEndsItsPollAndTheNextOneStarts) {
  struct Case {
    std::string name;
    WorkerStarter starter;
    // Only the beginning is compared, because the text for a thread that cannot start goes on with
    // a reason.
    std::string status_line;
  };
  const std::vector<Case> cases = {
      {"ended without a result", WorkerStarter::dropping_results(), std::string(printer_text::status_worker_lost)},
      {"never started", WorkerStarter::refusing_threads(), "Could not start printer status worker: "},
  };
  for (const auto& c : cases) {
    PrintersWorld world;
    // Set before the first sync, since that sync already starts a worker.
    world.pane.use_workers(c.starter);
    world.request(printer_operation::Refresh{});
    // The first sync takes the request and starts the poll; the second gives the pane a frame in
    // which to notice a worker that ended after starting.
    world.sync();
    world.sync();
    EXPECT_FALSE(world.pane.is_refreshing()) << c.name;
    ASSERT_TRUE(world.pane.shown_status()) << c.name;
    EXPECT_TRUE(world.pane.shown_status()->starts_with(c.status_line)) << c.name << ": " << *world.pane.shown_status();
    // The request fails with the very line the page shows, so the two are compared with each other
    // and not with a fixed text.
    EXPECT_EQ(world.status.snapshot(), OperationStatus::failed(refresh, *world.pane.shown_status())) << c.name;

    // One whole interval in a single step is enough; the lost poll does not lengthen the wait.
    world.advance(printer_poll_interval);
    world.sync();
    EXPECT_TRUE(world.pane.is_refreshing()) << c.name;
  }
}

// A request keeps running until the poll started for it has answered, and takes its result from
// that answer: first failed with the jobs' error, then succeeded once the jobs can be read again.
TEST(PrintersPane, ARequestedRefreshEndsWithItsOwnPollsAnswer) {
  PrintersWorld world;
  world.open();
  world.script->status_gate = std::make_shared<std::latch>(1);
  world.request(printer_operation::Refresh{});
  world.sync();
  EXPECT_TRUE(world.pane.is_refreshing());
  // A key reads true while a press waits and false once the pane has taken it.
  EXPECT_EQ(world.key(refresh_printers_id), false);
  EXPECT_EQ(world.status.snapshot(), OperationStatus::running(refresh));

  // The result can still change here because the held poll reads its jobs after the gate.
  world.script->jobs = std::unexpected("E");
  world.script->status_gate->count_down();
  world.answer();
  EXPECT_EQ(world.status.snapshot(), OperationStatus::failed(refresh, "Jobs: E"));

  world.script->jobs = std::vector<printing::PrintJob>{};
  world.request(printer_operation::Refresh{});
  world.sync();
  world.answer();
  EXPECT_EQ(world.status.snapshot(), OperationStatus::succeeded(refresh, std::string(printer_text::refreshed)));
  // The good answer also takes the earlier "Jobs: E" off the page.
  EXPECT_EQ(world.pane.shown_status(), std::nullopt);
}

// The second press is taken without starting anything, so one search serves both. Presses are not
// requests, and the operation status stays idle throughout.
TEST(PrintersPane, ASecondSearchPressJoinsTheRunningSearch) {
  PrintersWorld world;
  world.open();
  world.script->discovery_gate = std::make_shared<std::latch>(1);
  world.script->discovered = std::vector<printing::DiscoveredPrinter>{{"ipps://lobby/", "Lobby", std::nullopt}};
  world.press(discover_printers_id);
  world.sync();
  EXPECT_TRUE(world.pane.is_discovering());
  world.press(discover_printers_id);
  world.sync();
  // False means the press was used up. Left waiting, it would start another search as soon as this
  // one ended.
  EXPECT_EQ(world.key(discover_printers_id), false);
  world.script->discovery_gate->count_down();
  world.answer();

  EXPECT_EQ(world.script->searches.load(), 1);
  EXPECT_FALSE(world.pane.is_discovering());
  ASSERT_EQ(world.pane.discovered_list().size(), 1U);
  EXPECT_EQ(world.status.snapshot(), OperationStatus::idle());
}

// The person's search is the page's: the request is answered by a search
// held for it, which the page then shows.
TEST(PrintersPane, ARequestedSearchWhileOneRunsIsAnsweredByItsOwn) {
  PrintersWorld world;
  world.open();
  // Both searches wait at this one latch, so a single count_down releases them together.
  world.script->discovery_gate = std::make_shared<std::latch>(1);
  world.script->discovered = std::vector<printing::DiscoveredPrinter>{{"ipps://lobby/", "Lobby", std::nullopt}};
  world.press(discover_printers_id);
  world.sync();
  world.request(printer_operation::Discover{});
  world.sync();
  EXPECT_EQ(world.key(discover_printers_id), false);
  EXPECT_EQ(world.status.snapshot(), OperationStatus::running(discover));
  // Both searches have started: the person's and the request's own.
  while (world.script->searches.load() < 2) {
    std::this_thread::yield();
  }
  world.script->discovery_gate->count_down();
  // The request's own search may end after the person's.
  while (world.pane.is_discovering() || world.status.snapshot().tag() == OperationStatus::Tag::running) {
    world.answer();
  }
  // Two searches, unlike a second press, which joins the first.
  EXPECT_EQ(world.script->searches.load(), 2);
  // Both searches find the same printer and the list still has one entry: results replace the list
  // and are not appended.
  ASSERT_EQ(world.pane.discovered_list().size(), 1U);
  EXPECT_EQ(world.status.snapshot(),
            OperationStatus::succeeded(discover, std::string(printer_text::discovery_finished)));
}

// The first search fills the list and the second fails. The failure must reach the page and the
// request alike, without emptying the list.
TEST(PrintersPane, AFailedSearchKeepsWhatWasFoundAndShowsTheError) {
  PrintersWorld world;
  world.open();
  world.script->discovered = std::vector<printing::DiscoveredPrinter>{{"ipps://lobby/", "Lobby", std::nullopt}};
  world.press(discover_printers_id);
  world.sync();
  world.answer();

  world.script->discovered = std::unexpected("avahi: timeout");
  world.request(printer_operation::Discover{});
  world.sync();
  world.answer();
  EXPECT_EQ(world.pane.discovered_list().size(), 1U);
  EXPECT_EQ(world.pane.shown_status(), "avahi: timeout");
  EXPECT_EQ(world.status.snapshot(), OperationStatus::failed(discover, "avahi: timeout"));
}

// The item requests wait as presses of their buttons.
TEST(PrintersPane, ARequestIsRecordedAsThePressOfItsButton) {
  struct Case {
    PrinterOperation operation;
    std::string key;
  };
  const std::vector<Case> cases = {
      {printer_operation::SetDefault{"hp"}, "settings.printers.default.hp"},
      {printer_operation::SetEnabled{"hp", true}, "settings.printers.enabled.hp"},
      {printer_operation::Remove{"hp"}, "settings.printers.remove.hp"},
      {printer_operation::CancelJob{"42"}, "settings.printers.job.cancel.42"},
      {printer_operation::RetryJob{"42"}, "settings.printers.job.retry.42"},
  };
  for (const auto& c : cases) {
    PrintersWorld world;
    world.open();
    // The item is not listed yet, so the request starts a poll; held, its
    // answer cannot end the request before the press is looked at.
    world.script->status_gate = std::make_shared<std::latch>(1);
    world.request(c.operation);
    world.sync();
    // True means the press is still waiting; the pane has not yet acted on it.
    EXPECT_EQ(world.key(c.key), true) << c.key;
    // The request has left its mailbox, so it cannot be taken a second time; the press now stands
    // for it.
    EXPECT_EQ(world.requests.snapshot(), DeviceLocalRequest::none()) << c.key;
    // Lets the held poll finish before the world is destroyed at the end of the case.
    world.script->status_gate->count_down();
    world.answer();
  }
}

} // namespace
} // namespace settings::panes::testing
