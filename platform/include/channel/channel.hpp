#pragma once
// A channel from worker threads to one receiver. Senders may be copied (one per
// worker); the channel is disconnected for the receiver once every sender is
// gone and the queue is empty, so a worker that ends without sending is seen.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace channel {

enum class TryRecvError { empty, disconnected };
enum class RecvTimeoutError { timeout, disconnected };

namespace detail {

template <class T> struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

} // namespace detail

template <class T> class Sender {
public:
  explicit Sender(std::shared_ptr<detail::Shared<T>> shared) : shared(std::move(shared)) {}
  Sender(const Sender& other) : shared(other.shared) {
    if (shared) {
      std::lock_guard lock(shared->mutex);
      ++shared->senders;
    }
  }
  Sender(Sender&& other) noexcept : shared(std::move(other.shared)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(shared, other.shared);
    return *this;
  }
  ~Sender() { release(); }

  // Queues the value; false (and the value is dropped) when the receiver is gone.
  bool send(T value) const {
    if (!shared) {
      return false;
    }
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->receiver_alive) {
        return false;
      }
      shared->queue.push_back(std::move(value));
    }
    shared->ready.notify_one();
    return true;
  }

private:
  void release() {
    if (!shared) {
      return;
    }
    bool last = false;
    {
      std::lock_guard lock(shared->mutex);
      last = --shared->senders == 0;
    }
    if (last) {
      shared->ready.notify_all();
    }
    shared.reset();
  }

  std::shared_ptr<detail::Shared<T>> shared;
};

template <class T> class Receiver {
public:
  explicit Receiver(std::shared_ptr<detail::Shared<T>> shared) : shared(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      shared = std::move(other.shared);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The next value without waiting; tells an empty channel from one whose
  // senders are all gone.
  std::expected<T, TryRecvError> try_recv() {
    if (!shared) {
      return std::unexpected(TryRecvError::disconnected);
    }
    std::lock_guard lock(shared->mutex);
    if (!shared->queue.empty()) {
      return pop();
    }
    return std::unexpected(shared->senders == 0 ? TryRecvError::disconnected : TryRecvError::empty);
  }

  // The next value, waiting at most `timeout` for it.
  std::expected<T, RecvTimeoutError> recv_timeout(std::chrono::milliseconds timeout) {
    if (!shared) {
      return std::unexpected(RecvTimeoutError::disconnected);
    }
    std::unique_lock lock(shared->mutex);
    shared->ready.wait_for(lock, timeout, [&] { return !shared->queue.empty() || shared->senders == 0; });
    if (!shared->queue.empty()) {
      return pop();
    }
    return std::unexpected(shared->senders == 0 ? RecvTimeoutError::disconnected : RecvTimeoutError::timeout);
  }

  // The next value, waiting as long as a sender exists; none once disconnected.
  std::optional<T> recv() {
    if (!shared) {
      return std::nullopt;
    }
    std::unique_lock lock(shared->mutex);
    shared->ready.wait(lock, [&] { return !shared->queue.empty() || shared->senders == 0; });
    if (shared->queue.empty()) {
      return std::nullopt;
    }
    return pop();
  }

private:
  T pop() {
    T value = std::move(shared->queue.front());
    shared->queue.pop_front();
    return value;
  }

  void release() {
    if (!shared) {
      return;
    }
    std::deque<T> dropped;
    {
      std::lock_guard lock(shared->mutex);
      shared->receiver_alive = false;
      dropped.swap(shared->queue);
    }
    shared.reset();
  }

  std::shared_ptr<detail::Shared<T>> shared;
};

// A new channel: one sender (copy it for more workers) and its receiver.
template <class T> std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

} // namespace channel
