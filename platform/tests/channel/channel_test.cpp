#include <channel/channel.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using channel::RecvTimeoutError;
using channel::TryRecvError;

TEST(Channel, TryRecvTellsEmptyFromDisconnected) {
  auto [sender, receiver] = channel::make_channel<std::string>();
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::empty);

  ASSERT_TRUE(sender.send("result"));
  {
    auto extra = sender;
    extra.send("late");
  }
  EXPECT_EQ(receiver.try_recv().value(), "result");
  EXPECT_EQ(receiver.try_recv().value(), "late");
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::empty) << "one sender is still alive";

  { auto gone = std::move(sender); }
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::disconnected);
}

TEST(Channel, ValuesSentBeforeTheLastSenderLeftAreStillReceived) {
  auto [sender, receiver] = channel::make_channel<int>();
  std::thread([s = std::move(sender)] { s.send(7); }).join();
  EXPECT_EQ(receiver.try_recv().value(), 7);
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::disconnected);
}

TEST(Channel, SendingToAGoneReceiverFailsAndDropsTheValue) {
  auto [sender, receiver] = channel::make_channel<std::shared_ptr<int>>();
  auto value = std::make_shared<int>(1);
  ASSERT_TRUE(sender.send(value));
  { auto gone = std::move(receiver); }
  EXPECT_EQ(value.use_count(), 1) << "the queued value was not released";
  EXPECT_FALSE(sender.send(value));
}

TEST(Channel, RecvTimeoutWaitsForAValueOrTheEnd) {
  auto [sender, receiver] = channel::make_channel<int>();
  EXPECT_EQ(receiver.recv_timeout(20ms).error(), RecvTimeoutError::timeout);

  std::thread worker([s = sender] {
    std::this_thread::sleep_for(20ms);
    s.send(42);
  });
  EXPECT_EQ(receiver.recv_timeout(10s).value(), 42);
  worker.join();

  { auto gone = std::move(sender); }
  EXPECT_EQ(receiver.recv_timeout(10s).error(), RecvTimeoutError::disconnected);
  EXPECT_EQ(receiver.recv(), std::nullopt);
}

TEST(Channel, ManyWorkersDeliverEveryValueOnce) {
  constexpr int workers = 8;
  constexpr int per_worker = 2000;
  auto [sender, receiver] = channel::make_channel<int>();
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([s = sender, w] {
      for (int i = 0; i < per_worker; ++i) {
        s.send(w * per_worker + i);
      }
    });
  }
  { auto gone = std::move(sender); }

  std::set<int> seen;
  while (auto value = receiver.recv()) {
    EXPECT_TRUE(seen.insert(*value).second) << "received twice: " << *value;
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(workers * per_worker));
}
