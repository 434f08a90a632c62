/*
 * Checks the printing calls against a simulated device that is described in JSON. Apart from the
 * progress test, which works on a bare job value, and the built-in device test, which writes no
 * document, the tests create a sandbox, write a device document into it and then call the printing
 * functions. The sandbox has to exist first because the document is written into it. Operations
 * are judged by reading the queue and job lists back, so a test sees the stored result as well as
 * the returned one. The mutation tests share one device and two helpers that flatten queues and
 * jobs into short strings.
 */
#include <os_actions/printing.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace os_actions::printing;
using sim::Json;

// The input is deliberately uneven, so that one read covers full entries, entries with only a name
// or an id, and a list holding an element of the wrong type.
TEST(Printing, ReadsQueuesAndJobsWithTheirStates) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(
      sandbox,
      Json{{"printers",
            {{"queues",
              {{{"name", "Laser"},
                {"state", "paused"},
                {"is_default", true},
                {"reasons", {"paused", 7}},
                {"supplies", {{{"name", "Toner"}, {"level", 12}}, {{"name", "Drum"}}}}},
               {{"name", "Inkjet"}, {"state", "offline"}, {"accepting_jobs", false}, {"message", "Unplugged"}},
               {{"name", "Plotter"}}}},
             {"jobs",
              {{{"id", "7"},
                {"name", "a.pdf"},
                {"user", "sam"},
                {"printer", "Laser"},
                {"state", "held"},
                {"size_bytes", 5000000000LL},
                {"impressions_total", 4}},
               {{"id", "8"}}}}}}}
          .dump());

  auto queues = os_actions::printing::queues();
  ASSERT_TRUE(queues) << queues.error();
  ASSERT_EQ(queues->size(), 3U);
  // The number 7 among the reasons is dropped and only the string "paused" is kept, without
  // failing the list. The drum has no level in the document and so gets an empty optional, not
  // zero. Laser never mentions accepting_jobs, yet it is expected to accept jobs, so absence means
  // true.
  EXPECT_EQ((*queues)[0],
            (PrintQueue{"Laser",
                        {"paused"},
                        std::vector<PrinterSupply>{{"Toner", 12}, {"Drum", {}}},
                        false,
                        {},
                        true,
                        true,
                        QueueState::paused}));
  // Pins the numeric value of the enumerator, which queue_records also relies on when it prints
  // states as numbers.
  EXPECT_EQ(static_cast<int>((*queues)[0].state), 2);
  EXPECT_EQ((*queues)[1].state, QueueState::offline);
  EXPECT_FALSE((*queues)[1].accepting_jobs);
  EXPECT_EQ((*queues)[1].message, "Unplugged");
  // Plotter gives only a name: a missing state reads as ready, while missing supplies stay an
  // empty optional, which is distinct from an empty list.
  EXPECT_EQ((*queues)[2].state, QueueState::ready);
  EXPECT_FALSE((*queues)[2].supplies);

  auto jobs = os_actions::printing::jobs();
  ASSERT_TRUE(jobs) << jobs.error();
  // The size of 5000000000 does not fit in 32 bits, so this fails if the value is narrowed on the
  // way. Job 8 has only an id: its text fields become empty strings, its size becomes 0 and its
  // state stays unset, unlike a queue, where a missing state becomes ready.
  EXPECT_EQ(*jobs,
            (std::vector<PrintJob>{{"7", "a.pdf", "sam", "Laser", {}, {}, 4, 5000000000ULL, JobState::held},
                                   {"8", "", "", "", {}, {}, {}, 0, {}}}));
}

// Covers three ways a read can fail: a scripted fault, whose text must come through word for word;
// a service marked unavailable; and a list with an unknown state. In the last case a single bad
// entry fails the whole list, whereas an entry with no state at all is accepted.
TEST(Printing, FailsWithTheServicesTextOrOnABrokenList) {
  struct Case {
    std::string name;
    Json document;
    std::string queues_error;
    std::string jobs_error;
  };
  const std::vector<Case> cases = {
      {"scripted failures",
       {{"printers", Json::object()},
        {"faults", {{"printers.queues", "cups: server-error-busy"}, {"printers.jobs", "cups: forbidden"}}}},
       "cups: server-error-busy",
       "cups: forbidden"},
      {"an unavailable service",
       {{"printers", {{"available", false}}}},
       "the printers service is not available",
       "the printers service is not available"},
      {"an unknown state",
       {{"printers",
         {{"queues", {{{"name", "Laser"}, {"state", "jammed"}}}}, {"jobs", {{{"id", "1"}, {"state", "lost"}}}}}}},
       "the printers service's queue list is malformed",
       "the printers service's job list is malformed"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    // Comparing with std::unexpected passes only when the call failed and its text matches, so an
    // unexpected success is caught as well.
    EXPECT_EQ(os_actions::printing::queues(), std::unexpected(c.queues_error)) << c.name;
    EXPECT_EQ(os_actions::printing::jobs(), std::unexpected(c.jobs_error)) << c.name;
  }
}

TEST(Printing, TheBuiltInLaptopHasAPausedQueueAndJobs) {
  // No device document is written here, so the calls read the device that is used by default.
  kavo_test::XdgSandbox sandbox;
  auto queues = os_actions::printing::queues();
  auto jobs = os_actions::printing::jobs();
  // Both results are dereferenced below, so the test has to stop here if either is an error.
  ASSERT_TRUE(queues && jobs);
  // Together these two checks require at least one paused queue and at least one that is not,
  // without fixing names or counts.
  EXPECT_TRUE(std::ranges::any_of(*queues, [](const PrintQueue& q) { return q.state == QueueState::paused; }));
  EXPECT_TRUE(std::ranges::any_of(*queues, [](const PrintQueue& q) { return q.state != QueueState::paused; }));
  EXPECT_FALSE(jobs->empty());
}

// A resumed queue must not go on saying why it was paused.
TEST(Printing, PausingAndResumingMarkTheQueueAsASchedulerDoes) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          Json{{"printers",
                                {{"queues",
                                  {{{"name", "Laser"}, {"state", "ready"}, {"reasons", {"toner-low"}}},
                                   {{"name", "Inkjet"},
                                    {"state", "paused"},
                                    {"reasons", {"paused", "media-low"}},
                                    {"message", "Paused by the user"}}}}}}}
                              .dump());
  // Pausing appends "paused" after the existing "toner-low" and sets the message to "Paused",
  // although Laser had no message before.
  ASSERT_TRUE(set_enabled("Laser", false));
  // Resuming removes only the "paused" reason and clears the message. "media-low" has to survive,
  // because it describes a condition that resuming does not change.
  ASSERT_TRUE(set_enabled("Inkjet", true));
  // The queues are read again after both calls, so the checks see what was stored. value() throws
  // if the read fails, which also fails the test.
  const auto queues = os_actions::printing::queues().value();
  ASSERT_EQ(queues.size(), 2U);
  EXPECT_EQ(queues[0].reasons, (std::vector<std::string>{"toner-low", "paused"}));
  EXPECT_EQ(queues[0].message, "Paused");
  EXPECT_EQ(queues[1].state, QueueState::ready);
  EXPECT_EQ(queues[1].reasons, std::vector<std::string>{"media-low"});
  EXPECT_EQ(queues[1].message, std::nullopt);
}

TEST(Printing, ReadsDiscoveredPrintersAndScannersAndTheirFaults) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          Json{{"printers",
                                {{"discovered",
                                  {{{"id", "ipps://lobby.local/"}, {"name", "Lobby"}, {"info", "colour"}},
                                   {{"id", "ipp://hall.local/"}, {"name", "Hall"}}}},
                                 {"scanners", {{{"device", "airscan:e0:Lobby"}, {"name", "Lobby scanner"}}}}}}}
                              .dump());
  // A printer without "info" is still listed, with that field unset. The expected order is the
  // order in the document.
  EXPECT_EQ(discover_driverless(),
            (std::vector<DiscoveredPrinter>{{"ipps://lobby.local/", "Lobby", "colour"},
                                            {"ipp://hall.local/", "Hall", std::nullopt}}));
  EXPECT_EQ(scanners(), (std::vector<Scanner>{{"airscan:e0:Lobby", "Lobby scanner"}}));

  // Writing again into the same sandbox replaces the first device, so neither call can return the
  // earlier results. The fault is keyed to discovery alone, which lets the scanner read reach its
  // own error: an entry with a name but no device makes the whole list malformed.
  kavo_test::write_device(sandbox,
                          Json{{"printers", {{"scanners", {{{"name", "no device"}}}}}},
                               {"faults", {{"printers.discover_driverless", "avahi: timeout"}}}}
                              .dump());
  EXPECT_EQ(discover_driverless(), std::unexpected(std::string("avahi: timeout")));
  EXPECT_EQ(scanners(), std::unexpected(std::string("the printers service's scanner list is malformed")));
}

// The percentage is completed times 100 divided by total, so 3 of 12 gives 25. It is capped at
// 100: 15 of 12 would be 125. A total of zero, or either count missing, gives no percentage at
// all, while 0 of 4 is a real 0.
TEST(Printing, ProgressIsTheShareOfImpressionsDone) {
  struct Case {
    std::optional<std::uint32_t> completed;
    std::optional<std::uint32_t> total;
    std::optional<std::uint8_t> percent;
  };
  const std::vector<Case> cases = {
      {3, 12, 25},
      {3, 10, 30},
      {0, 4, 0},
      {12, 12, 100},
      {15, 12, 100},
      {3, 0, {}},
      {3, {}, {}},
      {{}, 12, {}},
  };
  for (const auto& c : cases) {
    PrintJob job;
    job.impressions_completed = c.completed;
    job.impressions_total = c.total;
    // 999 only stands in for a missing count in the failure message; it takes no part in the
    // comparison.
    EXPECT_EQ(job.progress_percent(), c.percent) << c.completed.value_or(999) << " of " << c.total.value_or(999);
  }
}

namespace {

// Two queues and a job in each state, and one printer on the network.
Json operations_device() {
  Json jobs = Json::array();
  // The order matters, since ids are handed out from 1 along this list and the tests refer to jobs
  // by id: "4" is the stopped job and "7" the completed one. Inserting a state in the middle would
  // shift the ids that follow.
  const std::vector<std::string> states = {"waiting", "held", "printing", "stopped", "canceled", "failed", "completed"};
  for (std::size_t index = 0; index < states.size(); ++index) {
    jobs.push_back({{"id", std::to_string(index + 1)}, {"printer", "Laser"}, {"state", states[index]}});
  }
  return Json{{"printers",
               {{"queues",
                 {{{"name", "Laser"}, {"is_default", true}},
                  {{"name", "Inkjet"}, {"state", "paused"}, {"accepting_jobs", false}},
                  {{"name", "Label"}, {"state", "offline"}}}},
                {"jobs", jobs},
                {"discovered", {{{"id", "ipp://lobby.local/ipp/print"}, {"name", "Lobby Colour/MFP"}}}}}}};
}

// "name:state:default:accepting" for each queue.
std::vector<std::string> queue_records() {
  std::vector<std::string> records;
  const auto queues = os_actions::printing::queues().value();
  for (const auto& queue : queues) {
    records.push_back(queue.name + ":" + std::to_string(static_cast<int>(queue.state)) + ":" +
                      (queue.is_default ? "default" : "-") + ":" + (queue.accepting_jobs ? "accepting" : "rejecting"));
  }
  return records;
}

// Gives the job's state as a number in text, or "gone" when no job has the id, so that a missing
// job can be expected in the same way as a state. A job without a state is reported as
// unrecognised.
std::string job_state_of(const std::string& id) {
  const auto jobs = os_actions::printing::jobs().value();
  for (const auto& job : jobs) {
    if (job.id == id) {
      return std::to_string(static_cast<int>(job.state.value_or(JobState::unrecognised)));
    }
  }
  return "gone";
}

} // namespace

// Each case makes one call on a fresh copy of the shared device, then compares the returned error,
// every queue and one job. Checking the queues after job calls, and a job after queue calls,
// catches side effects outside the thing that was changed.
TEST(Printing, OperationsChangeTheDeviceOrRefuse) {
  using Call = std::function<os_actions::printing::Result()>;
  struct Case {
    std::string name;
    // Held as a function because the call may run only after the case's own device has been
    // written.
    Call call;
    // The error's text, empty when the call succeeds.
    std::string error;
    std::vector<std::string> queues;
    // The state of job "4", or of the job the call names.
    std::pair<std::string, std::string> job;
  };
  const std::vector<std::string> unchanged = {
      "Laser:0:default:accepting", "Inkjet:2:-:rejecting", "Label:3:-:accepting"};
  // A few results are easy to miss. Removing the default queue promotes no other, and resuming
  // Inkjet leaves it rejecting jobs, since the two settings are independent. Queue names are
  // case-sensitive, so "laser" is not found. An added printer gets a queue name with the space and
  // the slash turned into underscores: "Lobby Colour/MFP" becomes "Lobby_Colour_MFP". Cancelling
  // moves a job to state 4, and retrying moves it to 0.
  const std::vector<Case> cases = {
      {"default moves",
       [] { return set_default("Inkjet"); },
       "",
       {"Laser:0:-:accepting", "Inkjet:2:default:rejecting", "Label:3:-:accepting"},
       {"4", "3"}},
      {"a paused queue resumes and still rejects jobs",
       [] { return set_enabled("Inkjet", true); },
       "",
       {"Laser:0:default:accepting", "Inkjet:0:-:rejecting", "Label:3:-:accepting"},
       {"4", "3"}},
      {"pausing leaves the queue accepting jobs",
       [] { return set_enabled("Laser", false); },
       "",
       {"Laser:2:default:accepting", "Inkjet:2:-:rejecting", "Label:3:-:accepting"},
       {"4", "3"}},
      {"an offline queue pauses",
       [] { return set_enabled("Label", false); },
       "",
       {"Laser:0:default:accepting", "Inkjet:2:-:rejecting", "Label:2:-:accepting"},
       {"4", "3"}},
      {"removing the default leaves none",
       [] { return remove_queue("Laser"); },
       "",
       {"Inkjet:2:-:rejecting", "Label:3:-:accepting"},
       {"4", "3"}},
      {"a discovered printer becomes a ready queue",
       [] { return add_driverless("ipp://lobby.local/ipp/print", "Lobby Colour/MFP"); },
       "",
       {"Laser:0:default:accepting", "Inkjet:2:-:rejecting", "Label:3:-:accepting", "Lobby_Colour_MFP:0:-:accepting"},
       {"4", "3"}},
      {"an unknown printer is not added",
       [] { return add_driverless("ipp://gone.local/", "Gone"); },
       "no driverless printer answers at ipp://gone.local/",
       unchanged,
       {"4", "3"}},
      {"a missing queue",
       [] { return set_default("Plotter"); },
       "no printer queue named Plotter",
       unchanged,
       {"4", "3"}},
      {"a missing queue is not removed",
       [] { return remove_queue("laser"); },
       "no printer queue named laser",
       unchanged,
       {"4", "3"}},
      {"a held job is cancelled", [] { return cancel_job("2"); }, "", unchanged, {"2", "4"}},
      {"a printing job is cancelled", [] { return cancel_job("3"); }, "", unchanged, {"3", "4"}},
      {"a completed job is not cancelled",
       [] { return cancel_job("7"); },
       "print job 7 is already finished",
       unchanged,
       {"7", "6"}},
      {"a cancelled job is not cancelled again",
       [] { return cancel_job("5"); },
       "print job 5 is already finished",
       unchanged,
       {"5", "4"}},
      {"a missing job", [] { return cancel_job("99"); }, "no print job 99", unchanged, {"99", "gone"}},
      {"a stopped job waits again", [] { return retry_job("4"); }, "", unchanged, {"4", "0"}},
      {"a failed job waits again", [] { return retry_job("6"); }, "", unchanged, {"6", "0"}},
      {"a cancelled job waits again", [] { return retry_job("5"); }, "", unchanged, {"5", "0"}},
      {"a waiting job is not retried",
       [] { return retry_job("1"); },
       "print job 1 is not stopped, canceled or failed",
       unchanged,
       {"1", "0"}},
      {"a held job is not retried",
       [] { return retry_job("2"); },
       "print job 2 is not stopped, canceled or failed",
       unchanged,
       {"2", "1"}},
      {"a printing job is not retried",
       [] { return retry_job("3"); },
       "print job 3 is not stopped, canceled or failed",
       unchanged,
       {"3", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each case keeps one case's changes from reaching the next.
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, operations_device().dump());
    auto result = c.call();
    if (c.error.empty()) {
      EXPECT_TRUE(result) << result.error();
    } else {
      // Must be an assertion that stops the test, because error() may be read only when the result
      // holds an error.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
    }
    // These run for refused calls too, which proves that a refusal left the device as it was.
    EXPECT_EQ(queue_records(), c.queues);
    EXPECT_EQ(job_state_of(c.job.first), c.job.second);
  }
}

// The set_default, set_enabled, remove_queue and retry_job calls succeed with these same arguments
// in the test above, so here their failure comes from the fault and not from a bad name or state.
TEST(Printing, AFaultedOperationChangesNothing) {
  const std::vector<std::pair<std::string, std::function<os_actions::printing::Result()>>> calls = {
      {"add_driverless", [] { return add_driverless("ipp://lobby.local/ipp/print", "Lobby"); }},
      {"set_default", [] { return set_default("Inkjet"); }},
      {"set_enabled", [] { return set_enabled("Laser", false); }},
      {"remove_queue", [] { return remove_queue("Laser"); }},
      {"cancel_job", [] { return cancel_job("1"); }},
      {"retry_job", [] { return retry_job("4"); }},
  };
  for (const auto& [operation, call] : calls) {
    SCOPED_TRACE(operation);
    kavo_test::XdgSandbox sandbox;
    auto document = operations_device();
    // The operation's name doubles as the fault key, so each string in the table has to match the
    // name under which the service looks up its fault.
    document["faults"] = {{"printers." + operation, "cups: forbidden"}};
    kavo_test::write_device(sandbox, document.dump());
    auto result = call();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "cups: forbidden");
    EXPECT_EQ(queue_records(),
              (std::vector<std::string>{"Laser:0:default:accepting", "Inkjet:2:-:rejecting", "Label:3:-:accepting"}));
    // Jobs 1 and 4 are the targets of the cancel and retry calls. They must still be waiting (0)
    // and stopped (3); a change made before the fault was reported would show here.
    EXPECT_EQ(job_state_of("1"), "0");
    EXPECT_EQ(job_state_of("4"), "3");
  }
}
