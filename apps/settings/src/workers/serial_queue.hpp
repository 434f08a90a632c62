#pragma once
// Jobs that must neither overlap nor change places (the changes that one
// journal guards): they run one after another, in the order they were
// queued, on one worker that the starter starts when the first job comes and
// that ends once none is left. Each job answers through its own channel, as
// a worker of its own would: exactly one message, its own or its fault's,
// then the loop is woken. Queued jobs count as the loop's running work.
//
// Copies of a queue share it, so a pane and the window can queue into one;
// a job still waiting when its pane goes runs all the same.

#include "workers/worker_starter.hpp"

#include <channel/channel.hpp>
#include <kavo_ui/wake.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace settings {

class SerialQueue {
public:
  SerialQueue();

  // Queues `job`; it runs once every job queued before it has ended. When
  // no worker can start, every waiting job sends `fault(WorkerFault)` with
  // `not_started` from this thread. `fault` is copied.
  template <class Message, class Job, class Fault>
  void push(const WorkerStarter& workers, std::string_view name, channel::Sender<Message> results, Job job, Fault fault)
      const {
    const kavo_ui::WakeHandle& wake = workers.waker();
    Waiting waiting;
    waiting.run = [results, job = std::move(job), fault, wake, hold = wake.hold_work()]() mutable {
      send_outcome(results, job, fault);
      wake.wake();
    };
    waiting.refuse = [results, fault, wake](std::string reason) mutable {
      try {
        (void)results.send(fault(WorkerFault{true, std::move(reason)}));
      } catch (...) {
        // Nothing to send: the channel is seen closed without a result.
      }
      wake.wake();
    };
    enqueue(workers, name, std::move(waiting));
  }

  // Whether no job waits or runs.
  bool idle() const;

private:
  struct Waiting {
    std::move_only_function<void()> run;
    std::move_only_function<void(std::string)> refuse;
  };
  struct Shared {
    std::mutex lock;
    std::deque<Waiting> jobs;
    bool draining = false;
  };

  void enqueue(const WorkerStarter& workers, std::string_view name, Waiting waiting) const;
  // Runs the jobs until none is left.
  static void drain(Shared& state);
  // Sends every waiting job its fault with the reason.
  static void refuse_all(Shared& state, const std::string& reason);

  std::shared_ptr<Shared> shared;
};

} // namespace settings
