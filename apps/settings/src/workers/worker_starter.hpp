#pragma once
// The one way a pane runs work off the window's thread. A worker is a
// thread with a name Linux keeps; it sends exactly one message through the
// pane's channel: what its job returned, or the failure its pane makes of
// what went wrong (the job threw, or no thread could start). The window's
// loop is woken after the send, so a pane that only polls its channel sees
// the result at once. Every worker belongs to a group that waits for it
// before the group goes, so no worker outlives what it reads, and holds the
// loop's count of running work until it ends: a closing window lets the
// process end without tearing anything down while a worker still runs.

#include <channel/channel.hpp>
#include <kavo_ui/wake.hpp>

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace settings {

// Linux keeps at most 15 bytes of a thread's name.
inline constexpr std::size_t thread_name_limit = 15;

// Why a worker sends no result of its own.
struct WorkerFault {
  // No thread could start, so the job never ran.
  bool not_started = false;
  std::string text;
};

// The name a worker's thread is given: the first 15 bytes of `name`, cut
// only at the start of a UTF-8 character.
std::string worker_thread_name(std::string_view name);

// The text of a caught exception; "unknown error" for one that is no
// std::exception.
std::string exception_text(std::exception_ptr error);

// Runs `job` and sends what it returned, or what `fault` makes of what it
// threw. When `fault` throws too nothing is sent: the channel is then seen
// closed without a result, which its pane counts as a failure.
template <class Message, class Job, class Fault>
void send_outcome(const channel::Sender<Message>& results, Job& job, Fault& fault) {
  std::optional<Message> message;
  try {
    message.emplace(job());
  } catch (...) {
    try {
      message.emplace(fault(WorkerFault{false, exception_text(std::current_exception())}));
    } catch (...) {
      return;
    }
  }
  // A pane dropped meanwhile no longer listens; its send fails quietly.
  (void)results.send(std::move(*message));
}

// The threads of running workers. A pane that goes while its workers run
// leaves them to the window's group, so its teardown never waits; the group
// waits for them when its last holder lets go, before anything they read is
// gone. The window is torn down only once no worker runs: one that closes
// with workers running ends the process instead, so that wait is short.
class WorkerGroup {
public:
  WorkerGroup() = default;
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;
  // Waits for every thread of the group to end.
  ~WorkerGroup();

  // Starts a thread named `name` that runs `body`; the reason when none
  // could start.
  std::expected<void, std::string> launch(std::string name, std::move_only_function<void()> body);
  // Takes over the threads of `other`, which is left empty.
  void adopt(WorkerGroup& other);
  // How many of the group's threads have not ended.
  std::size_t running() const;

private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  // Joins the threads that have ended; the caller holds `lock`.
  void join_ended();

  mutable std::mutex lock;
  std::vector<Thread> threads;
};

// Jobs a test starter keeps instead of starting threads: the test runs them
// on its own thread when it chooses, so no test waits for a worker.
class HeldWorkers {
public:
  // Runs the jobs held now and those they start, in the order they were
  // started; how many ran.
  std::size_t run_all();
  // How many jobs wait to run.
  std::size_t waiting() const;

private:
  friend class WorkerStarter;
  void hold(std::move_only_function<void()> body);

  mutable std::mutex lock;
  std::deque<std::move_only_function<void()>> held;
};

class WorkerStarter {
public:
  // Real threads; a send wakes the loop running in this process.
  WorkerStarter() = default;
  // Real threads; a send wakes `wake`'s loop.
  explicit WorkerStarter(kavo_ui::WakeHandle wake) : wake(std::move(wake)) {}
  // A starter whose threads never start: how a test reaches that failure.
  static WorkerStarter refusing_threads();
  // A starter whose jobs never run and whose channels close without a
  // message: how a test reaches a worker that ended without a result.
  static WorkerStarter dropping_results();
  // A starter that starts no thread: each job waits in `jobs` until the
  // test runs it.
  static WorkerStarter holding(std::shared_ptr<HeldWorkers> jobs);

  // The wake its workers send: for work that ends on a thread the starter
  // did not start (a watched command).
  const kavo_ui::WakeHandle& waker() const { return wake; }

  // The group this starter's threads belong to; each starter has its own
  // until it is moved to another.
  const std::shared_ptr<WorkerGroup>& group() const { return threads; }
  // Starts later threads in `group`, which takes over those still running.
  void move_to(std::shared_ptr<WorkerGroup> group);

  // Runs `job` on a thread of the group named `name`. Exactly one message
  // reaches `results`: the job's, or `fault(WorkerFault)` when the job threw
  // or when no thread could start (then sent from this thread). The loop is
  // woken after the send. `fault` is copied.
  template <class Message, class Job, class Fault>
  void start(std::string_view name, channel::Sender<Message> results, Job job, Fault fault) const {
    // Counted from here until the body is dropped: after its send, or
    // unrun when no thread starts.
    auto body = [results, job = std::move(job), fault, wake = wake, hold = wake.hold_work()]() mutable {
      send_outcome(results, job, fault);
      wake.wake();
    };
    if (auto started = launch(worker_thread_name(name), std::move(body)); !started) {
      (void)results.send(fault(WorkerFault{true, std::move(started.error())}));
      wake.wake();
    }
  }

private:
  // Starts a thread of the group named `name` that runs `body`; the reason
  // when none could start.
  std::expected<void, std::string> launch(std::string name, std::move_only_function<void()> body) const;

  kavo_ui::WakeHandle wake;
  std::shared_ptr<WorkerGroup> threads = std::make_shared<WorkerGroup>();
  bool threads_refused = false;
  bool results_dropped = false;
  std::shared_ptr<HeldWorkers> held_jobs;
};

} // namespace settings
