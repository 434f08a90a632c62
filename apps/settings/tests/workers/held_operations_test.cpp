// The operations the window holds for its pages: a change's writes, the step
// that follows once they landed and the answer, whatever becomes of the page
// that handed it over. The writes wait on a disk the test opens, the steps
// on workers the test runs: nothing here waits on time.

#include "workers/held_operations.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/wake.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace std::string_literals;

// What the page handed over with its change.
struct Note {
  // Begins the answers of settle_note, so a correct answer shows that the note came back together
  // with its step's end.
  std::string name;
};
using StepResult = std::expected<std::string, std::string>;

enum class Write { none, lands, fails };
// "fails" returns an error as its result, while sends_nothing returns no result at all. The two
// must reach the page as different answers.
enum class Step { succeeds, fails, sends_nothing };
// A kept page holds its handle to the end. A dropped one lets go of it after handing over, and a
// replaced one does so too, after which a new page asks for the running operation.
enum class Page { kept, dropped, replaced };

// Whether the answer reads as `expected`, where "…" stands for the reason's
// middle (the file a failed write names).
bool reads_as(const std::string& answer, const std::string& expected) {
  const auto cut = expected.find("…");
  if (cut == std::string::npos) {
    return answer == expected;
  }
  // "…" takes three bytes in UTF-8, so its size is skipped instead of one character. "failed:
  // output not saved: …disk full" becomes a check of the beginning up to the colon and blank, and
  // of the ending "disk full".
  return answer.starts_with(expected.substr(0, cut)) &&
         answer.ends_with(expected.substr(cut + std::string("…").size()));
}

// "ok: …" or "failed: …", as a page would show the answer.
std::string shown(const HeldOutcome& outcome) {
  return outcome ? "ok: " + *outcome : "failed: " + outcome.error();
}

// There are two layers of failure. The outer one means that no result came from the step, because
// its write failed or it was lost. The inner one is a result in which the step itself reports
// failure. The outer layer has to be checked first, since without it there is no result to look
// into.
HeldOutcome settle_note(Note& note, const StepEnd<StepResult>& end) {
  if (!end) {
    const bool write = end.error().why == StepNotRun::Why::write_failed;
    return std::unexpected(note.name + (write ? " not saved: " : " lost: ") + end.error().reason);
  }
  if (!*end) {
    return std::unexpected(note.name + ": " + end->error());
  }
  return note.name + ": " + **end;
}

// Counts the work a closing window would carry on.
class FinishingCounter final : public kavo_ui::Waker {
public:
  // The hold carries no object, just the function that counts down again when it is released. That
  // function keeps a plain pointer to this counter, so the counter must outlive its holds. The
  // fixture owns it, while the operations are local to each test body.
  kavo_ui::WorkHold hold_finishing_work() override {
    finishing.fetch_add(1);
    return kavo_ui::WorkHold(nullptr, [this](const void*) { finishing.fetch_sub(1); });
  }
  std::atomic<int> finishing{0};
};

class HeldOperationsTest : public ::testing::Test {
protected:
  // Installing returns the waker that was there before. It is kept and put back in TearDown, so
  // that later tests do not run with this counter.
  void SetUp() override { replaced_waker = kavo_ui::install_running_loop_waker(waker); }
  void TearDown() override { kavo_ui::install_running_loop_waker(replaced_waker); }

  // Builds the plan used by most cases. The step goes to a starter that keeps it in `jobs` until
  // run_all, so a test decides when it runs. The job copies the shared pointer to the run counter
  // and does not depend on the fixture for it.
  HeldPlan<Note, StepResult> plan(Step step, file_writer::Writes writes) {
    auto job = [step, ran = ran]() -> StepResult {
      // Counted before the outcome is chosen, so a step that throws still counts as run.
      ++*ran;
      if (step == Step::sends_nothing) {
        throw std::runtime_error("the worker went");
      }
      if (step == Step::fails) {
        return std::unexpected("the device refused"s);
      }
      return "switched"s;
    };
    // A fault that throws too leaves the channel closed without a message.
    auto fault = [step](const WorkerFault& fault) -> StepResult {
      if (step == Step::sends_nothing) {
        throw std::runtime_error(fault.text);
      }
      return std::unexpected(fault.text);
    };
    return HeldPlan<Note, StepResult>{
        "sound",
        Note{"output"},
        std::move(writes),
        step_on_worker<StepResult>(WorkerStarter::holding(jobs), "kavo-test-step", std::move(job), fault),
        settle_note};
  }

  // The case's write of settings.json, held on a slow disk that lets it
  // land or fail once opened.
  void write_held(Write write, std::optional<kavo_test::SlowDisk>& disk, file_writer::Writes& writes) const {
    // The disk stays unset and the list empty, and the tests use the unset disk to skip the
    // waiting part.
    if (write == Write::none) {
      return;
    }
    // The disk has to be in place, with its failure set, before the write is handed in. Otherwise
    // the write could land before the test has looked at the state in between.
    disk.emplace();
    if (write == Write::fails) {
      disk->fail_with("disk full");
    }
    auto written = file_writer::write(folder.path() / "settings.json", "{}");
    // An ASSERT leaves just this helper, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(written) << written.error();
    writes.push_back(*written);
  }

  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
  std::shared_ptr<int> ran = std::make_shared<int>(0);
  std::shared_ptr<FinishingCounter> waker = std::make_shared<FinishingCounter>();
  std::shared_ptr<kavo_ui::Waker> replaced_waker;
  kavo_test::TempDir folder;
};

TEST_F(HeldOperationsTest, AnOperationEndsAsItsWritesAndStepDidWhateverBecameOfItsPage) {
  struct Case {
    std::string name;
    Write write;
    Step step;
    Page page;
    std::string answer;
    bool step_ran;
  };
  // A failed write means the step must not run, and the answer names the write's reason. In the
  // other cases the step runs once, even the one that ends without a result.
  const std::vector<Case> cases = {
      {"no write, the step succeeds", Write::none, Step::succeeds, Page::kept, "ok: output: switched", true},
      {"the write lands, the step succeeds", Write::lands, Step::succeeds, Page::dropped, "ok: output: switched", true},
      {"the write lands, the step fails",
       Write::lands,
       Step::fails,
       Page::replaced,
       "failed: output: the device refused",
       true},
      {"the write fails: no step",
       Write::fails,
       Step::succeeds,
       Page::dropped,
       "failed: output not saved: …disk full",
       false},
      {"the write fails, the page replaced",
       Write::fails,
       Step::succeeds,
       Page::replaced,
       "failed: output not saved: …disk full",
       false},
      {"the step ends without a result",
       Write::none,
       Step::sends_nothing,
       Page::dropped,
       "failed: output lost: "s + std::string(step_lost_text),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *ran = 0;
    HeldOperations held;
    std::optional<kavo_test::SlowDisk> disk;
    file_writer::Writes writes;
    ASSERT_NO_FATAL_FAILURE(write_held(c.write, disk, writes));
    const OperationId id = held.accept("settings.audio-operation:" + c.name, "sound");
    EXPECT_TRUE(held.with_page(id));
    // The handle sits in an optional so that the test can let go of it, as a closing page would.
    // The list of writes is copied in.
    std::optional page = held.hold(id, plan(c.step, writes));
    EXPECT_EQ(page->id(), id);
    EXPECT_FALSE(held.with_page(id)) << "handed over";
    EXPECT_EQ(waker->finishing, 1) << "a closing window carries it on";
    EXPECT_FALSE(held.answer(id)) << "nothing is answered before its writes and step";
    EXPECT_EQ(held.status_of(id).tag(), OperationStatus::Tag::running);

    if (c.page == Page::dropped) {
      page.reset();
    }
    if (c.page == Page::replaced) {
      // The old handle goes first, so the operation has to survive a moment in which no page holds
      // it. The new page finds it by its section and by the types of its note and result.
      page.reset();
      auto taken_over = held.running_of<Note, StepResult>("sound");
      ASSERT_EQ(taken_over.size(), 1U) << "the new page takes it over";
      page = taken_over.front();
      EXPECT_EQ((held.running_of<Note, StepResult>("displays").size()), 0U) << "only its own section's page";
    }
    if (disk) {
      // Moving on while the disk is closed must not hand the step to a worker, so the queue has to
      // stay empty.
      held.advance();
      EXPECT_EQ(jobs->waiting(), 0U) << "the step waits for the write";
      disk->open();
      // The writer has to be done before the next advance, or that call might still find the write
      // pending.
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    }
    // The first advance sees that the writes landed and hands the step to the workers, run_all
    // runs it, and the second advance takes its result and settles the answer. After a failed
    // write the first advance already has all it needs, and run_all finds nothing to run.
    held.advance();
    jobs->run_all();
    held.advance();

    const auto answer = held.answer(id);
    ASSERT_TRUE(answer) << "kept until its answer is taken";
    EXPECT_TRUE(reads_as(shown(*answer), c.answer)) << shown(*answer);
    EXPECT_EQ(*ran == 1, c.step_ran);
    // The hold on a closing window is released with the end, not when the answer is taken.
    EXPECT_EQ(waker->finishing, 0);
    EXPECT_TRUE((held.running_of<Note, StepResult>("sound").empty()));
    if (page) {
      ASSERT_TRUE(page->ended()) << "the page that holds it sees the same end";
      EXPECT_EQ(shown(page->outcome()), shown(*answer));
    }
    // The record stays until this call. Afterwards the id has neither an answer nor a status other
    // than idle.
    held.forget(id);
    EXPECT_FALSE(held.answer(id));
    EXPECT_EQ(held.status_of(id), OperationStatus::idle());
  }
}

// Two equal requests are two records: each is answered by its own end,
// never by the other's.
TEST_F(HeldOperationsTest, EqualRequestsAreTwoRecordsEachAnsweredByItsOwnEnd) {
  HeldOperations held;
  const std::string text = "settings.audio-operation:same";
  // The id is what tells requests apart. Text and section are the same for both, so a lookup by
  // text would mix up their answers.
  const OperationId first = held.accept(text, "sound");
  (void)held.hold(first, plan(Step::succeeds, {}));
  const OperationId second = held.accept(text, "sound");
  ASSERT_NE(first, second);
  EXPECT_EQ(held.needing_page(), second) << "the first was handed over";
  (void)held.hold(second, plan(Step::fails, {}));
  // With no writes to wait for, the steps went to the workers as soon as they were handed over, so
  // no advance is needed before this. The single advance after it settles both.
  jobs->run_all();
  held.advance();
  ASSERT_TRUE(held.answer(first));
  ASSERT_TRUE(held.answer(second));
  EXPECT_EQ(shown(*held.answer(first)), "ok: output: switched");
  EXPECT_EQ(shown(*held.answer(second)), "failed: output: the device refused");
}

// A page that carries a request out without a step ends it: a failure is
// the answer at once, a success once the writes it rests on landed.
TEST_F(HeldOperationsTest, ARequestEndedByItsPageIsAnsweredOnceItsWritesLanded) {
  struct Case {
    std::string name;
    HeldOutcome ended;
    Write write;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"a success with nothing to write", "Done."s, Write::none, "ok: Done."},
      {"a success whose write lands", "Done."s, Write::lands, "ok: Done."},
      {"a success whose write fails", "Done."s, Write::fails, "failed: The setting could not be saved: …disk full"},
      {"a failure", std::unexpected("refused"s), Write::none, "failed: refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldOperations held;
    std::optional<kavo_test::SlowDisk> disk;
    file_writer::Writes writes;
    ASSERT_NO_FATAL_FAILURE(write_held(c.write, disk, writes));
    const OperationId id = held.accept("settings.power-operation:" + c.name, "power");
    // The page hands in the finished outcome and the writes it depends on, and no step is
    // involved. If a write fails, its error replaces the success "Done.".
    held.end(id, c.ended, writes);
    EXPECT_FALSE(held.with_page(id));
    if (disk) {
      held.advance();
      // The work is done and just the write is open, so the status is "saving" here, where an
      // operation with a step shows "running".
      EXPECT_EQ(held.status_of(id).tag(), OperationStatus::Tag::saving) << "nothing is answered before its writes";
      EXPECT_EQ(held.status_line(), "settings.power-operation:" + c.name) << "told as running";
      disk->open();
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    }
    held.advance();
    ASSERT_TRUE(held.answer(id));
    EXPECT_TRUE(reads_as(shown(*held.answer(id)), c.answer)) << shown(*held.answer(id));
    // The second end must be ignored. That matters most after the failed write, where it would
    // otherwise turn a failure into a success.
    held.end(id, "again"s);
    EXPECT_TRUE(reads_as(shown(*held.answer(id)), c.answer)) << "an answer is given once";
  }
}

// A step whose settle stores what it found (the time of a check) is
// answered once that write landed, and as not saved when it fails.
TEST_F(HeldOperationsTest, ASuccessRestingOnWhatItsSettleStoredWaitsForThatWrite) {
  struct Case {
    std::string name;
    Step step;
    Write write;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"the write lands", Step::succeeds, Write::lands, "ok: output: switched"},
      {"the write fails", Step::succeeds, Write::fails, "failed: The setting could not be saved: …disk full"},
      {"a failure stores nothing", Step::fails, Write::none, "failed: output: the device refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldOperations held;
    std::optional<kavo_test::SlowDisk> disk;
    // The disk is made ready here, but nothing is written yet: the write is made by the settle
    // function, after the step has run.
    if (c.write != Write::none) {
      disk.emplace();
      if (c.write == Write::fails) {
        disk->fail_with("disk full");
      }
    }
    // Shared by the two functions below: settle adds its write to the list, and `stored` reads the
    // list to tell what the answer rests on.
    auto stored = std::make_shared<file_writer::Writes>();
    auto given = plan(c.step, {});
    given.settle = [stored, this](Note& note, const StepEnd<StepResult>& end) {
      HeldOutcome answer = settle_note(note, end);
      // Only a success is worth storing. After a failure the list stays empty, so there is nothing
      // to wait for and the answer is given at once.
      if (answer) {
        auto write = file_writer::write(folder.path() / "settings.json", "{}");
        EXPECT_TRUE(write) << write.error();
        stored->push_back(*write);
      }
      return answer;
    };
    // This must be read after settle has run, because before that the list is still empty and the
    // success would be answered too early.
    given.stored = [stored](const Note&) { return *stored; };
    const OperationId id = held.accept("settings.update-operation:" + c.name, "updates");
    (void)held.hold(id, std::move(given));
    jobs->run_all();
    held.advance();
    if (disk) {
      EXPECT_FALSE(held.answer(id)) << "not answered before what it stored landed";
      // The step is over, yet the status stays "running" and not "saving", which is the state of a
      // request ended by its page.
      EXPECT_EQ(held.status_of(id).tag(), OperationStatus::Tag::running);
      disk->open();
      ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
      held.advance();
    }
    ASSERT_TRUE(held.answer(id));
    EXPECT_TRUE(reads_as(shown(*held.answer(id)), c.answer)) << shown(*held.answer(id));
    EXPECT_EQ(stored->empty(), c.write == Write::none);
  }
}

TEST_F(HeldOperationsTest, APageTakesAHeldStepsResultAsAWorkersMessage) {
  HeldOperations held;
  auto job = [ran = ran] {
    ++*ran;
    return 7;
  };
  const OperationId id = held.accept("settings.network-operation:wifi", "network");
  // Unlike hold, this returns a receiver that the page polls like a worker's channel. The result
  // type is a plain int, so -1 from the fault function would arrive as an ordinary message.
  auto answer = held.hold_answer(
      id,
      HeldPlan<std::monostate, int>{
          "network",
          {},
          {},
          step_on_worker<int>(
              WorkerStarter::holding(jobs), "kavo-test-step", std::move(job), [](const WorkerFault&) { return -1; }),
          [](std::monostate&, const StepEnd<int>& end) -> HeldOutcome {
            // The record needs text, so the number becomes "7" here, while the page receives the
            // int itself.
            return end ? HeldOutcome(std::to_string(*end)) : std::unexpected(end.error().reason);
          }});
  // "empty" means that a message may still come, which is not the same as a closed channel.
  EXPECT_EQ(answer.try_recv().error(), channel::TryRecvError::empty);
  EXPECT_EQ(answer.id(), id);
  jobs->run_all();
  EXPECT_EQ(answer.try_recv().error(), channel::TryRecvError::empty) << "the page never moves the step on itself";
  // The result moves from the worker to the page in this call, so a page that polls without it
  // would see nothing.
  held.advance();
  auto received = answer.try_recv();
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, 7);
  EXPECT_FALSE(answer.try_recv()) << "once";
  ASSERT_TRUE(held.answer(id));
  EXPECT_EQ(shown(*held.answer(id)), "ok: 7") << "and the record answers it";
}

// A request withdrawn with its page ends before anything started: work a
// page hands over later runs to its end but answers nobody.
TEST_F(HeldOperationsTest, WorkHandedOverForAnEndedRequestAnswersNobody) {
  HeldOperations held;
  const OperationId id = held.accept("settings.audio-operation:late", "sound");
  // Ends the request with a failure before a plan exists, so "pane closed" becomes its answer.
  held.end(id, std::unexpected("pane closed"s));
  held.advance();
  // The request is over, so the handle gets no_operation instead of the old id and its result has
  // no record to go to.
  auto late = held.hold(id, plan(Step::succeeds, {}));
  EXPECT_EQ(late.id(), no_operation);
  jobs->run_all();
  held.advance();
  // The late step succeeded, but the answer given earlier must not change.
  EXPECT_EQ(shown(*held.answer(id)), "failed: pane closed");
  EXPECT_TRUE(late.ended());
}

} // namespace
} // namespace settings
