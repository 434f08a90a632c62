/*
 * Runs queued jobs one at a time from a shared deque with a `draining` flag, both under one lock:
 * the push that finds the flag clear starts the drainer, later ones only append.
 */
#include "workers/serial_queue.hpp"

#include <utility>

namespace settings {
namespace {

// The drainer's own message, which nobody waits for.
struct Drained {};

} // namespace

SerialQueue::SerialQueue() : shared(std::make_shared<Shared>()) {
}

bool SerialQueue::idle() const {
  std::lock_guard guard(shared->lock);
  return !shared->draining;
}

void SerialQueue::enqueue(const WorkerStarter& workers, std::string_view name, Waiting waiting) const {
  {
    std::lock_guard guard(shared->lock);
    shared->jobs.push_back(std::move(waiting));
    if (std::exchange(shared->draining, true)) {
      // The running drainer takes it after the jobs before it.
      return;
    }
  }
  // The lock is released by now: a failed start calls `refuse_all` on this thread, which takes it
  // again.
  auto drained = channel::make_channel<Drained>();
  workers.start(
      name,
      std::move(drained.first),
      [state = shared] {
        drain(*state);
        return Drained{};
      },
      [state = shared](const WorkerFault& fault) {
        refuse_all(*state, fault.text);
        return Drained{};
      });
}

void SerialQueue::drain(Shared& state) {
  while (true) {
    Waiting next;
    {
      std::lock_guard guard(state.lock);
      if (state.jobs.empty()) {
        // Cleared under the same lock that saw the deque empty, so the next push starts a new
        // drainer and no job is stranded.
        state.draining = false;
        return;
      }
      next = std::move(state.jobs.front());
      state.jobs.pop_front();
    }
    // Run unlocked, so a push need not wait for the job.
    next.run();
  }
}

void SerialQueue::refuse_all(Shared& state, const std::string& reason) {
  std::deque<Waiting> refused;
  {
    std::lock_guard guard(state.lock);
    refused = std::exchange(state.jobs, {});
    state.draining = false;
  }
  for (auto& waiting : refused) {
    waiting.refuse(reason);
  }
}

} // namespace settings
