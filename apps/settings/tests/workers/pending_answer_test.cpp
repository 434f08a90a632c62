// A pane's pending answer: nothing while its worker runs, the answer once,
// and the pane's own word for a worker that could not start or ended without
// one.

#include "workers/pending_answer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

TEST(PendingAnswer, IsTakenOnceItCameAndStandsInForAWorkerThatGaveNone) {
  struct Case {
    std::string name;
    WorkerStarter workers;
    // Taken right after the start; none: the held worker runs first.
    std::optional<std::string> at_once;
  };
  auto jobs = std::make_shared<HeldWorkers>();
  std::vector<Case> cases;
  cases.push_back({"an answer", WorkerStarter::holding(jobs), std::nullopt});
  cases.push_back({"no thread", WorkerStarter::refusing_threads(), "fault"});
  cases.push_back({"no answer", WorkerStarter::dropping_results(), "lost"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    PendingAnswer<std::string> pending;
    EXPECT_FALSE(pending.awaited());
    EXPECT_EQ(pending.take([] { return std::string("lost"); }), std::nullopt) << "nothing was started";

    pending.start(
        c.workers,
        "kavo-test-read",
        [] { return std::string("read"); },
        [](const WorkerFault&) { return std::string("fault"); });
    EXPECT_TRUE(pending.awaited());
    const auto lost = [] { return std::string("lost"); };
    if (c.at_once) {
      EXPECT_EQ(pending.take(lost), c.at_once);
    } else {
      EXPECT_EQ(pending.take(lost), std::nullopt) << "the worker has not run";
      EXPECT_TRUE(pending.awaited());
      ASSERT_EQ(jobs->run_all(), 1U);
      EXPECT_EQ(pending.take(lost), "read");
    }
    EXPECT_FALSE(pending.awaited());
    EXPECT_EQ(pending.take(lost), std::nullopt) << "taken once";
  }
}

} // namespace
} // namespace settings
