/*
 * Checks a shared value cell whose publish stores a new value and returns its generation, or
 * nothing when the publication does not happen. Copies of a cell reach the same state; snapshot
 * copies the value out, and take empties an optional by publishing an empty one. Several tests
 * reach into state() to install a waker or preset the generation, without the lock, as no other
 * thread is running then. The last test runs writers and readers against each other.
 */
#include <widget/wake_cell.hpp>

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kavo_ui::LocalStateInner;
using kavo_ui::WakeCell;
using kavo_ui::WakeHandle;
using kavo_ui::Waker;

// Turns every publication down and counts the requests, so a test can tell a refused publish from
// one that never asked.
class Refusing : public Waker {
public:
  bool authorize_publication() override {
    ++asked;
    return false;
  }
  int asked = 0;
};

template <class T> std::uint64_t generation_of(const WakeCell<T>& cell) {
  // Holds the shared side of the state's lock so that the counter is not read in the middle of a
  // publication.
  std::shared_lock guard(cell.state()->lock);
  return cell.state()->generation;
}

TEST(WakeCell, PublicationsRaiseTheGenerationByOneEvenForAnEqualValue) {
  WakeCell<std::string> cell("initial");
  EXPECT_EQ(cell.snapshot(), "initial");
  EXPECT_EQ(generation_of(cell), 0U);

  EXPECT_EQ(cell.publish("same"), 1U);
  EXPECT_EQ(cell.publish("same"), 2U);
  EXPECT_EQ(cell.snapshot(), "same");
  EXPECT_EQ(generation_of(cell), 2U);
}

TEST(WakeCell, CopiesShareTheValueAndTheLastCopyReleasesIt) {
  auto value = std::make_shared<int>(7);
  std::weak_ptr<int> watch = value;
  {
    // The move hands over the only strong reference, so watch expires as soon as the cell lets the
    // first value go.
    WakeCell<std::shared_ptr<int>> cell(std::move(value));
    WakeCell<std::shared_ptr<int>> copy = cell;
    copy.publish(std::make_shared<int>(8));
    EXPECT_TRUE(watch.expired()) << "the replaced value is released";
    // The temporary snapshot dies with this statement, which leaves the cell's state as the only
    // owner of the 8.
    watch = cell.snapshot();
    EXPECT_EQ(*cell.snapshot(), 8);
  }
  EXPECT_TRUE(watch.expired());
}

TEST(WakeCell, ARefusedPublicationChangesNothing) {
  WakeCell<int> cell(1);
  cell.publish(2);
  auto refusing = std::make_shared<Refusing>();
  cell.state()->wake = WakeHandle(refusing);

  EXPECT_EQ(cell.publish(3), std::nullopt);
  EXPECT_EQ(refusing->asked, 1);
  EXPECT_EQ(cell.snapshot(), 2);
  EXPECT_EQ(generation_of(cell), 1U);
}

TEST(WakeCell, TheLastGenerationRefusesEveryPublication) {
  WakeCell<int> cell(1);
  // One below the maximum, the next publish is the last that can still count up. Another step
  // would wrap to 0, so it is refused and the value 2 stays.
  cell.state()->generation = std::numeric_limits<std::uint64_t>::max() - 1;
  EXPECT_EQ(cell.publish(2), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(cell.publish(3), std::nullopt);
  EXPECT_EQ(cell.publish(4), std::nullopt);
  EXPECT_EQ(cell.snapshot(), 2);
  EXPECT_EQ(generation_of(cell), std::numeric_limits<std::uint64_t>::max());
}

TEST(WakeCell, TakingARequestLeavesNoneBehind) {
  WakeCell<std::optional<std::string>> cell(std::nullopt);
  EXPECT_EQ(kavo_ui::take(cell), std::nullopt);
  EXPECT_EQ(generation_of(cell), 0U) << "nothing to take publishes nothing";

  cell.publish("open network");
  EXPECT_EQ(kavo_ui::take(cell), "open network");
  EXPECT_EQ(cell.snapshot(), std::nullopt);
  // One step for the publish and one for the take, which itself publishes the empty value.
  EXPECT_EQ(generation_of(cell), 2U);
}

TEST(WakeCell, ARefusedTakeLeavesTheRequestForTheNextTake) {
  WakeCell<std::optional<std::string>> cell(std::nullopt);
  cell.publish("open network");
  auto refusing = std::make_shared<Refusing>();
  cell.state()->wake = WakeHandle(refusing);

  EXPECT_EQ(kavo_ui::take(cell), std::nullopt) << "a request is only carried out once it is taken";
  EXPECT_EQ(cell.snapshot(), "open network");

  // With an empty handle publications go through again, as they did before the refusing waker was
  // installed.
  cell.state()->wake = WakeHandle();
  EXPECT_EQ(kavo_ui::take(cell), "open network");
  EXPECT_EQ(cell.snapshot(), std::nullopt);
}

// A value whose assignment or copy throws on demand.
struct Fragile {
  int value = 0;
  bool throw_on_store = false;
  bool throw_on_copy = false;

  Fragile() = default;
  explicit Fragile(int v) : value(v) {}
  // The copy does not take over throw_on_copy: if it is set the constructor throws, so a finished
  // copy has it false.
  Fragile(const Fragile& other) : value(other.value), throw_on_store(other.throw_on_store) {
    if (other.throw_on_copy) {
      throw std::runtime_error("copy failed");
    }
  }
  // Moving keeps both switches and does not throw, so an armed value arrives at the cell's store
  // step still armed.
  Fragile(Fragile&& other) noexcept
      : value(other.value), throw_on_store(other.throw_on_store), throw_on_copy(other.throw_on_copy) {}
  Fragile& operator=(Fragile&& other) {
    // Throws before a member changes, so the target keeps its old value. Declaring the move
    // operations also deletes copy assignment, so assigning to an existing Fragile has to come
    // through here.
    if (other.throw_on_store) {
      throw std::runtime_error("store failed");
    }
    value = other.value;
    throw_on_copy = other.throw_on_copy;
    return *this;
  }
};

TEST(WakeCell, AWriterThatThrowsLeavesTheCellUsable) {
  logging::Capture capture;
  WakeCell<Fragile> cell(Fragile(1));
  Fragile bad(2);
  bad.throw_on_store = true;

  EXPECT_EQ(cell.publish(std::move(bad)), std::nullopt);
  EXPECT_EQ(cell.snapshot().value, 1);
  EXPECT_EQ(generation_of(cell), 0U);
  ASSERT_EQ(capture.with_message("could not store a published value").size(), 1U);

  Fragile unreadable(3);
  unreadable.throw_on_copy = true;
  // Storing only moves the value and so succeeds; the exception waits until snapshot copies it
  // out.
  EXPECT_EQ(cell.publish(std::move(unreadable)), 1U);
  EXPECT_THROW(cell.snapshot(), std::runtime_error);

  EXPECT_EQ(cell.publish(Fragile(4)), 2U) << "the lock was released by the failed reader";
  EXPECT_EQ(cell.snapshot().value, 4);
}

TEST(WakeCell, ConcurrentPublishersAndReadersSeeWholeValues) {
  constexpr int writers = 4;
  constexpr int readers = 4;
  constexpr int rounds = 2000;
  WakeCell<std::vector<int>> cell(std::vector<int>(16, 0));
  std::atomic<bool> torn{false};

  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&cell, w] {
      for (int i = 0; i < rounds; ++i) {
        // Each vector repeats one number that no other publication uses, so two different elements
        // in a snapshot prove a mix of two writes. Lengths cycle through 1 to 32, so the size
        // changes along with the content.
        cell.publish(std::vector<int>(static_cast<std::size_t>(1 + (i + w) % 32), w * rounds + i));
      }
    });
  }
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&cell, &torn] {
      for (int i = 0; i < rounds; ++i) {
        std::vector<int> seen = cell.snapshot();
        for (int v : seen) {
          if (v != seen.front()) {
            torn = true;
          }
        }
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_FALSE(torn);
  // 4 writers times 2000 rounds make 8000 publications; a lost increment would leave the counter
  // lower. Joining first ensures that they have all finished.
  EXPECT_EQ(generation_of(cell), static_cast<std::uint64_t>(writers * rounds));
}

} // namespace
