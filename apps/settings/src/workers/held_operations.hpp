#pragma once
// The operations the window holds for its pages. A page hands over what its
// change still has to do: the writes it waits for, the system step that
// follows once they landed (a device switch, a timer, a configuration
// apply, a change of the users' files) and how the end is answered. From
// then on the page may go, or be built anew, without changing the outcome:
// the window starts the step, takes its result and answers the operation,
// and a new page of the same section takes the running change over to show
// it and then its result.
//
// Everything here runs on the window's thread except the step, which runs
// on a worker (or in a serial queue) and sends exactly one result.

#include "workers/serial_queue.hpp"
#include "workers/worker_starter.hpp"

#include <bounded_command/bounded_command.hpp>
#include <channel/channel.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_ui/wake.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace settings {

// How a held operation is answered: success with its message, or failure
// with a full sentence.
using HeldOutcome = std::expected<std::string, std::string>;

// Why a step gave no result of its own.
struct StepNotRun {
  enum class Why { write_failed, lost };
  Why why = Why::lost;
  std::string reason;
};

inline constexpr std::string_view step_lost_text = "the work ended without an answer";

// What the step ended with, or why it did not run (a write it waited for
// failed) or sent nothing.
template <class Result> using StepEnd = std::expected<Result, StepNotRun>;

namespace held_detail {

struct Entry {
  virtual ~Entry() = default;
  // The writes landed: the step starts; a failed one ends the operation.
  void advance();
  virtual void start_step() = 0;
  virtual void take_step_result() = 0;
  virtual void end_without_step(StepNotRun why) = 0;

  std::string operation;
  std::string owner;
  file_writer::Writes writes;
  bool step_started = false;
  std::optional<HeldOutcome> outcome;
  // The order it was held in, from 1.
  std::uint64_t serial = 0;
  // A ticket waits on it: it stays until the window forgets it.
  bool claimed = false;
  // Until it has ended, a closing window carries it on.
  kavo_ui::WorkHold finishing;
};

template <class Change, class Result> struct TypedEntry final : Entry {
  Change change;
  std::optional<StepEnd<Result>> end;
  std::move_only_function<void(channel::Sender<Result>)> start;
  std::move_only_function<HeldOutcome(Change&, const StepEnd<Result>&)> settle;
  std::optional<channel::Receiver<Result>> results;

  void start_step() override {
    auto [sender, receiver] = channel::make_channel<Result>();
    results.emplace(std::move(receiver));
    step_started = true;
    auto launch = std::exchange(start, nullptr);
    launch(std::move(sender));
  }
  void take_step_result() override {
    if (!results) {
      return;
    }
    auto received = results->try_recv();
    if (!received && received.error() == channel::TryRecvError::empty) {
      return;
    }
    results.reset();
    if (received) {
      finish(std::move(*received));
    } else {
      finish(std::unexpected(StepNotRun{StepNotRun::Why::lost, std::string(step_lost_text)}));
    }
  }
  void end_without_step(StepNotRun why) override { finish(std::unexpected(std::move(why))); }
  void finish(StepEnd<Result> ended) {
    end = std::move(ended);
    outcome = settle(change, *end);
    finishing.reset();
  }
};

} // namespace held_detail

using HeldEntry = std::shared_ptr<const held_detail::Entry>;

// A page's hold on an operation it handed over (or took over from the page
// before it). Copies share it.
template <class Change, class Result> class HeldHandle {
public:
  HeldHandle() = default;
  explicit HeldHandle(std::shared_ptr<held_detail::TypedEntry<Change, Result>> entry) : entry(std::move(entry)) {}

  // What the page handed over with it.
  const Change& change() const { return entry->change; }
  const std::string& operation() const { return entry->operation; }
  bool ended() const { return entry->outcome.has_value(); }
  // Once ended: what the step gave, or why it did not run.
  const StepEnd<Result>& end() const { return *entry->end; }
  // Once ended: how it was answered.
  const HeldOutcome& outcome() const { return *entry->outcome; }

  // The same held operation.
  friend bool operator==(const HeldHandle& a, const HeldHandle& b) { return a.entry == b.entry; }

private:
  std::shared_ptr<held_detail::TypedEntry<Change, Result>> entry;
};

// A step the window holds whose result the page that started it takes as it
// would a worker's message: `try_recv` answers as a channel's does. A page
// that goes leaves it running, and the window answers its operation.
template <class Result> class HeldAnswer {
public:
  using Entry = held_detail::TypedEntry<std::monostate, Result>;

  explicit HeldAnswer(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}

  // Empty while the step runs; then its result, once; disconnected when it
  // ended without one. A page outside a window moves the step on itself.
  std::expected<Result, channel::TryRecvError> try_recv() {
    entry->advance();
    if (!entry->end || taken) {
      return std::unexpected(taken ? channel::TryRecvError::disconnected : channel::TryRecvError::empty);
    }
    taken = true;
    if (!*entry->end) {
      return std::unexpected(channel::TryRecvError::disconnected);
    }
    return std::move(**entry->end);
  }
  // The operation it answers; empty for a change nobody waits on.
  const std::string& operation() const { return entry->operation; }

private:
  std::shared_ptr<Entry> entry;
  bool taken = false;
};

// What a page hands over.
template <class Change, class Result> struct HeldPlan {
  // The canonical text of the operation it answers; empty for a person's
  // change, which nobody waits for.
  std::string operation;
  // The id of the section whose page shows it.
  std::string owner;
  // The page's record of the change, handed back with the result.
  Change change;
  // The step starts once these have landed; one that fails ends the
  // operation without it.
  file_writer::Writes writes;
  // Starts the step: it sends exactly one result (`step_on_worker`,
  // `step_in_queue`).
  std::move_only_function<void(channel::Sender<Result>)> start;
  // The answer, on the window's thread once the step ended or could not
  // run; it may queue writes of its own (a choice stored back) and note
  // them in the change for the page.
  std::move_only_function<HeldOutcome(Change&, const StepEnd<Result>&)> settle;
};

// What a closing window does with a step's commands: stops them as it stops
// every other, or lets them finish within its bound. A step that carries a
// stored choice to the system finishes, so the two agree after the close.
enum class AtClose { stops, finishes };

namespace held_detail {

template <class Job> auto closing_as(Job job, AtClose at_close) {
  return [job = std::move(job), at_close]() mutable {
    std::optional<bounded_command::FinishWhileClosing> finishing;
    if (at_close == AtClose::finishes) {
      finishing.emplace();
    }
    return job();
  };
}

} // namespace held_detail

// A step that runs `job` on a worker of `workers`.
template <class Result, class Job, class Fault>
std::move_only_function<void(channel::Sender<Result>)>
step_on_worker(WorkerStarter workers, std::string name, Job job, Fault fault, AtClose at_close = AtClose::stops) {
  return [workers = std::move(workers),
          name = std::move(name),
          job = held_detail::closing_as(std::move(job), at_close),
          fault = std::move(fault)](channel::Sender<Result> results) mutable {
    workers.start(name, std::move(results), std::move(job), fault);
  };
}

// A step that runs `job` after the jobs already in `queue`.
template <class Result, class Job, class Fault>
std::move_only_function<void(channel::Sender<Result>)> step_in_queue(std::shared_ptr<SerialQueue> queue,
                                                                     WorkerStarter workers,
                                                                     std::string name,
                                                                     Job job,
                                                                     Fault fault,
                                                                     AtClose at_close = AtClose::stops) {
  return [queue = std::move(queue),
          workers = std::move(workers),
          name = std::move(name),
          job = held_detail::closing_as(std::move(job), at_close),
          fault = std::move(fault)](channel::Sender<Result> results) mutable {
    queue->push(workers, name, std::move(results), std::move(job), fault);
  };
}

class HeldOperations {
public:
  // Takes the plan over; its step starts at once when it waits for no
  // write that has not landed.
  template <class Change, class Result> HeldHandle<Change, Result> hold(HeldPlan<Change, Result> plan) {
    return HeldHandle<Change, Result>(take(std::move(plan)));
  }
  // The same for a step whose page takes its result as a worker's message.
  template <class Result> HeldAnswer<Result> hold_answer(HeldPlan<std::monostate, Result> plan) {
    return HeldAnswer<Result>(take(std::move(plan)));
  }

  // Starts the steps whose writes landed and settles those that ended.
  // The window's thread, at each sync.
  void advance();

  // The number the next held operation takes.
  std::uint64_t next_serial() const { return serials + 1; }
  // The latest held operation with this text, held as `from` or later, that
  // no ticket waits on yet and the window has not answered; none when there
  // is none. Its `outcome` is set once it ended.
  HeldEntry find(std::string_view operation, std::uint64_t from = 0) const;
  // A ticket waits on it (or no longer does): it is kept, ended or not,
  // until forgotten.
  void claim(const HeldEntry& entry, bool claimed = true);
  // The window has answered it.
  void forget(const HeldEntry& entry);
  // The held operations of a section that have not ended.
  std::vector<HeldEntry> running_in(std::string_view owner) const;

  // The changes of a section still running, as a new page of it takes them
  // over; a page adopts only those of its own kind.
  template <class Change, class Result>
  std::vector<HeldHandle<Change, Result>> running_of(std::string_view owner) const {
    std::vector<HeldHandle<Change, Result>> found;
    for (const auto& entry : running) {
      if (entry->owner != owner || entry->outcome) {
        continue;
      }
      if (auto typed = std::dynamic_pointer_cast<held_detail::TypedEntry<Change, Result>>(entry)) {
        found.emplace_back(std::move(typed));
      }
    }
    return found;
  }

  // Whether any held change has not ended yet.
  bool busy() const;

private:
  template <class Change, class Result>
  std::shared_ptr<held_detail::TypedEntry<Change, Result>> take(HeldPlan<Change, Result> plan) {
    auto entry = std::make_shared<held_detail::TypedEntry<Change, Result>>();
    entry->operation = std::move(plan.operation);
    entry->owner = std::move(plan.owner);
    entry->writes = std::move(plan.writes);
    entry->change = std::move(plan.change);
    entry->start = std::move(plan.start);
    entry->settle = std::move(plan.settle);
    entry->serial = ++serials;
    entry->finishing = kavo_ui::WakeHandle().hold_finishing_work();
    running.push_back(entry);
    entry->advance();
    return entry;
  }

  // Those not yet ended, and ended operations whose answer the window has
  // not taken.
  std::vector<std::shared_ptr<held_detail::Entry>> running;
  std::uint64_t serials = 0;
};

} // namespace settings
