// The serial queue: jobs queued together run one after another, in order,
// on one worker; each answers through its own channel; a queue that cannot
// start its worker answers every waiting job with the fault; and the files
// a job writes count as writes in progress until it has ended.

#include "workers/serial_queue.hpp"
#include "workers/writes_in_progress.hpp"

#include <file_writer/file_writer.hpp>

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace settings {
namespace {

using Message = std::expected<std::string, WorkerFault>;

// Given to each push so that a fault reaches the waiting receiver as the error side of a Message.
Message queue_fault(WorkerFault fault) {
  return std::unexpected(std::move(fault));
}

// What a job answered, or "fault: " and its text.
std::string answered(const std::expected<Message, channel::TryRecvError>& received) {
  // Two layers are told apart here: the outer error means the channel gave no message at all, the
  // inner one means a message came and carries a fault.
  if (!received) {
    return "nothing";
  }
  return *received ? **received : "fault: " + received->error().text;
}

TEST(SerialQueue, JobsQueuedTogetherRunInOrderOnOneWorkerEachAnsweringOnce) {
  // The held starter runs nothing until run_all, so all three jobs are in the queue before the
  // first one begins.
  auto held = std::make_shared<HeldWorkers>();
  const auto starter = WorkerStarter::holding(held);
  SerialQueue queue;
  std::vector<std::string> ran;
  std::vector<channel::Receiver<Message>> answers;
  for (const std::string name : {"journal", "store", "vault"}) {
    auto [sender, receiver] = channel::make_channel<Message>();
    answers.push_back(std::move(receiver));
    queue.push(
        starter,
        "kavo-test-queue",
        std::move(sender),
        [&ran, name] {
          ran.push_back(name);
          if (name == "store") {
            // The middle job throws, so the checks below also show that the queue goes on to the
            // next job and that the exception's text becomes this job's answer.
            throw std::runtime_error("disk full");
          }
          return Message(name);
        },
        queue_fault);
  }
  EXPECT_EQ(held->waiting(), 1U) << "one worker for the three";
  EXPECT_FALSE(queue.idle());
  ASSERT_EQ(held->run_all(), 1U);
  EXPECT_TRUE(queue.idle());
  EXPECT_EQ(ran, (std::vector<std::string>{"journal", "store", "vault"}));
  EXPECT_EQ(answered(answers[0].try_recv()), "journal");
  EXPECT_EQ(answered(answers[1].try_recv()), "fault: disk full");
  EXPECT_EQ(answered(answers[2].try_recv()), "vault");
  for (auto& answer : answers) {
    // A closed channel shows that the job's sender is gone as well, so no second answer can
    // follow.
    EXPECT_EQ(answer.try_recv().error(), channel::TryRecvError::disconnected) << "one answer each";
  }

  auto [sender, receiver] = channel::make_channel<Message>();
  queue.push(
      starter, "kavo-test-queue", std::move(sender), [] { return Message("later"); }, queue_fault);
  EXPECT_EQ(held->waiting(), 1U) << "a job after the worker ended starts one of its own";
  held->run_all();
  EXPECT_EQ(answered(receiver.try_recv()), "later");
}

TEST(SerialQueue, AJobQueuedWhileTheWorkerRunsWaitsForItOnThatWorker) {
  SerialQueue queue;
  // first_runs tells the test that the worker is inside the first job, and let_go keeps it there
  // until the second job has been pushed.
  std::latch first_runs(1);
  std::latch let_go(1);
  std::mutex lock;
  std::vector<std::string> ran;
  auto [first_sender, first] = channel::make_channel<Message>();
  auto [second_sender, second] = channel::make_channel<Message>();
  // Declared after the latches, the mutex and the vector, so it is destroyed before the things the
  // jobs hold by reference.
  const WorkerStarter starter;
  queue.push(
      starter,
      "kavo-test-queue",
      std::move(first_sender),
      [&] {
        first_runs.count_down();
        let_go.wait();
        std::lock_guard guard(lock);
        ran.push_back("first");
        return Message("first");
      },
      queue_fault);
  first_runs.wait();
  queue.push(
      starter,
      "kavo-test-queue",
      std::move(second_sender),
      [&] {
        std::lock_guard guard(lock);
        ran.push_back("second");
        return Message("second");
      },
      queue_fault);
  // The first job is still blocked on let_go, so the count cannot have dropped to one because a
  // worker ended.
  EXPECT_EQ(starter.group()->running(), 1U) << "no second worker";
  let_go.count_down();
  const auto second_answer = second.recv();
  ASSERT_TRUE(second_answer && *second_answer);
  EXPECT_EQ(**second_answer, "second");
  // No waiting is needed: the second answer has arrived, and the first job must have answered
  // before the second began.
  const auto first_answer = first.try_recv();
  EXPECT_EQ(answered(first_answer), "first") << "answered before the second ran";
  std::lock_guard guard(lock);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(SerialQueue, WithoutAWorkerEveryWaitingJobIsAnsweredWithTheFault) {
  SerialQueue queue;
  auto [sender, receiver] = channel::make_channel<Message>();
  bool ran = false;
  queue.push(
      WorkerStarter::refusing_threads(),
      "kavo-test-queue",
      std::move(sender),
      [&ran] {
        ran = true;
        return Message("done");
      },
      queue_fault);
  auto answer = receiver.try_recv();
  ASSERT_TRUE(answer) << "answered before push returns";
  // An ASSERT, because error() on the next line is valid only when the message holds a fault.
  ASSERT_FALSE(*answer);
  EXPECT_TRUE(answer->error().not_started);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(queue.idle()) << "the next job tries again";
}

TEST(WritesInProgress, TheFilesCountAsWritesInProgressWhileTheHoldLives) {
  // The later checks mean something only if no write is in progress beforehand, hence the ASSERT.
  ASSERT_FALSE(file_writer::busy());
  auto held = hold_writes({"/nonexistent/kavo/one.json", "/nonexistent/kavo/two.json"});
  EXPECT_TRUE(file_writer::busy());
  held.reset();
  EXPECT_FALSE(file_writer::busy());
}

} // namespace
} // namespace settings
