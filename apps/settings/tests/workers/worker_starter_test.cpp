// The worker starter: one message per worker whatever the job does, the
// loop woken after it, and a thread that cannot start reported the same way.

#include "workers/worker_starter.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace settings {
namespace {

using Message = std::expected<std::string, WorkerFault>;

// The counter is atomic because wake may run on the worker thread while the test holds the same
// object.
class CountingWaker final : public kavo_ui::Waker {
public:
  void wake() override { ++wakes; }
  std::atomic<int> wakes = 0;
};

// One channel and one waker for a test. The sender has to be moved into start before messages() is
// called, or the channel stays open and the drain never ends.
struct Started {
  std::shared_ptr<CountingWaker> waker = std::make_shared<CountingWaker>();
  std::pair<channel::Sender<Message>, channel::Receiver<Message>> channel = channel::make_channel<Message>();

  WorkerStarter starter() const { return WorkerStarter(kavo_ui::WakeHandle(waker)); }
  // Every message the worker sent, once it is gone.
  std::vector<Message> messages() {
    std::vector<Message> all;
    // recv blocks until a message comes and fails once the channel is closed and empty, so a
    // surplus message is collected too and breaks the size checks.
    while (auto received = channel.second.recv()) {
      all.push_back(std::move(*received));
    }
    return all;
  }
};

Message as_error(WorkerFault fault) {
  return std::unexpected(std::move(fault));
}

std::string current_thread_name() {
  // Zero-filled, so the result is an empty string if the name cannot be read.
  std::array<char, 32> name{};
  (void)pthread_getname_np(pthread_self(), name.data(), name.size());
  return name.data();
}

TEST(WorkerStarter, AJobSendsItsResultOnceOnANamedThreadAndWakesTheLoop) {
  Started started;
  started.starter().start(
      "settings-brightness-apply",
      std::move(started.channel.first),
      [] { return Message(current_thread_name()); },
      as_error);
  const auto messages = started.messages();
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_TRUE(messages[0]);
  // The 25-byte name given to start is cut after its 15th byte; Linux allows 16 with the
  // terminating zero.
  EXPECT_EQ(*messages[0], "settings-bright") << "the 15 bytes Linux keeps";
  EXPECT_EQ(started.waker->wakes, 1);
}

TEST(WorkerStarter, AJobThatThrowsSendsExactlyOneFailure) {
  const struct {
    std::string name;
    std::function<Message()> job;
    std::string text;
  } cases[] = {
      {"a standard exception", []() -> Message { throw std::runtime_error("backlight gone"); }, "backlight gone"},
      {"anything else", []() -> Message { throw 7; }, "unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Started started;
    started.starter().start("worker", std::move(started.channel.first), c.job, as_error);
    const auto messages = started.messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_FALSE(messages[0]);
    // This flag separates a job that ran and threw from a thread that never began.
    EXPECT_FALSE(messages[0].error().not_started);
    EXPECT_EQ(messages[0].error().text, c.text);
    EXPECT_EQ(started.waker->wakes, 1);
  }
}

TEST(WorkerStarter, AThreadThatCannotStartIsReportedThroughTheChannel) {
  Started started;
  bool ran = false;
  auto refusing = WorkerStarter::refusing_threads();
  // The sender is copied here, not moved, so the test still holds one of its own.
  refusing.start(
      "worker",
      started.channel.first,
      [&ran] {
        ran = true;
        return Message("done");
      },
      as_error);
  auto received = started.channel.second.try_recv();
  ASSERT_TRUE(received) << "sent before start returns";
  ASSERT_FALSE(*received);
  EXPECT_TRUE(received->error().not_started);
  EXPECT_EQ(received->error().text, "no worker thread could be started");
  EXPECT_FALSE(ran);
  // The test's own sender would keep the channel open; replacing it lets the check below see the
  // channel closed.
  started.channel.first = channel::make_channel<Message>().first;
  EXPECT_EQ(started.channel.second.try_recv().error(), channel::TryRecvError::disconnected) << "one message only";
}

TEST(WorkerStarter, AFailureThatCannotBeMadeLeavesTheChannelClosedWithoutAMessage) {
  Started started;
  // Both the job and the function that turns its fault into a message throw, so nothing is left to
  // send; the receiver learns of the end from the closed channel, and the loop is still woken.
  started.starter().start(
      "worker",
      std::move(started.channel.first),
      []() -> Message { throw std::runtime_error("job"); },
      [](WorkerFault) -> Message { throw std::runtime_error("fault"); });
  EXPECT_TRUE(started.messages().empty());
  EXPECT_EQ(started.waker->wakes, 1);
}

TEST(WorkerStarter, ADroppingStarterRunsNothingAndClosesTheChannel) {
  Started started;
  bool ran = false;
  WorkerStarter::dropping_results().start(
      "worker",
      std::move(started.channel.first),
      [&ran] {
        ran = true;
        return Message("done");
      },
      as_error);
  // try_recv does not wait, so the sender must already be gone when start returns.
  EXPECT_EQ(started.channel.second.try_recv().error(), channel::TryRecvError::disconnected);
  EXPECT_FALSE(ran);
}

TEST(WorkerGroup, APaneThatGoesLeavesItsRunningWorkerToTheGroupWhichWaitsForIt) {
  auto group = std::make_shared<WorkerGroup>();
  std::latch gate(1);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  Started started;
  {
    auto starter = started.starter();
    starter.start(
        "worker",
        std::move(started.channel.first),
        [&gate, finished] {
          gate.wait();
          finished->store(true);
          return Message("done");
        },
        as_error);
    // Handed over while it runs, as the window does with a new pane's.
    starter.move_to(group);
  }
  // The gate is still shut, so the worker cannot have finished, and a starter that waited for it
  // would have hung the block above.
  EXPECT_EQ(group->running(), 1u) << "the starter went without waiting";
  gate.count_down();
  // The gate has to be open first: the group's end waits for the worker, which waits for the gate.
  group.reset();
  EXPECT_TRUE(finished->load()) << "the group's end waited for the worker";
  EXPECT_EQ(started.messages().size(), 1u);
}

TEST(WorkerThreadName, KeepsTheBytesLinuxKeepsAndWholeCharacters) {
  // In the case with two-byte characters, twelve bytes and one such character make 14; the second
  // would end at byte 16, so it is dropped whole instead of being split at 15.
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {
      {"short", "short"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"kavo-update-check", "kavo-update-che"},
      {"kavo-update-\xC3\xA9\xC3\xA9", "kavo-update-\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(worker_thread_name(c.name), c.kept) << c.name;
  }
}

} // namespace
} // namespace settings
