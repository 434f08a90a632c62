#pragma once
// The operations the program holds, one record each, from the moment the
// runner accepts a request until its answer is taken. A record is known by
// the number the program gives it, never by the operation's text: two equal
// requests are two records, each answered by its own end.
//
// The page carries a request out and hands over what it still has to do:
// the writes it waits for, the system step that follows once they landed (a
// device switch, a timer, a configuration apply, a change of the users'
// files) and how the end is answered; or it ends it at once with its
// outcome, which still waits for the writes the page's values rest on. From
// then on the page may go, or be built anew, without changing the outcome:
// the program starts the step, takes its result and answers the caller, and
// a new page of the same section takes the running change over to show it
// and then its result. Only the record answers; a page only shows it.
//
// A person's own change that nobody waits on is held the same way, without
// a record of the runner's.
//
// Everything here runs on the window's thread except the step, which runs
// on a worker (or in a serial queue) and sends exactly one result.

#include "workers/operation_status.hpp"
#include "workers/serial_queue.hpp"
#include "workers/worker_starter.hpp"

#include <bounded_command/bounded_command.hpp>
#include <channel/channel.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/operation.hpp>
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

// The number the program gives an operation it accepted; `no_operation` for
// a person's own change, which nobody waits on.
using OperationId = std::uint64_t;
inline constexpr OperationId no_operation = 0;

// How an operation is answered: success with its message, or failure with
// a full sentence.
using HeldOutcome = std::expected<std::string, std::string>;

// Why a step gave no result of its own.
struct StepNotRun {
  enum class Why { write_failed, lost };
  Why why = Why::lost;
  std::string reason;
};

inline constexpr std::string_view step_lost_text = "the work ended without an answer";
// Said after a failure when the value stored before it could not be
// written back.
inline constexpr std::string_view put_back_failed_text = "The value stored before could not be put back: ";

// The write that puts back the value stored before a failed operation; none
// when nothing of it was stored.
using PutBackWrite = std::optional<std::expected<file_writer::Write, std::string>>;

// What the step ended with, or why it did not run (a write it waited for
// failed) or sent nothing.
template <class Result> using StepEnd = std::expected<Result, StepNotRun>;

namespace held_detail {

// One operation: the request's record, then what its page handed over.
struct Record {
  virtual ~Record() = default;
  // The writes landed: the step starts; a failed one ends the operation.
  // `now` is the window's clock, once it has given one.
  void advance(std::optional<kavo_ui::Instant> now = std::nullopt);
  // Whether the page handed over a step of its own.
  virtual bool has_step() const { return false; }
  virtual void start_step() {}
  virtual void take_step_result() {}
  virtual void follow_step(kavo_ui::Instant) {}
  virtual void end_without_step(StepNotRun) {}
  // The answer: at once, or after the put-back's write.
  void answer_with(HeldOutcome answer, PutBackWrite written);

  OperationId id = no_operation;
  // The canonical text: the status line shows it; nothing finds it by it.
  std::string operation;
  // The id of the section whose page carries it out and shows it.
  std::string owner;
  // Who polls for the answer; none for a person's own change.
  std::optional<kavo_ui::OperationTicket> ticket;
  // The code of a failure as its caller is told it, and its flag.
  std::string failure_code;
  std::uint8_t failure_flag = 0;
  // A step that changes nothing: a cancel drops it, answered with this.
  std::optional<std::string> dropped_by_cancel;
  // The person withdrew it while its step ran: answered as cancelled.
  bool cancelled = false;
  // A request still to be carried out waits only for the person at the
  // device to confirm it: it may still be cancelled.
  bool awaiting_confirmation = false;
  // The page's own end, the answer once `writes` landed.
  std::optional<HeldOutcome> ended_by_page;
  file_writer::Writes writes;
  bool step_started = false;
  // A failure's answer, once the value stored before it is back on disk.
  std::optional<HeldOutcome> putting_back;
  file_writer::Writes put_back;
  // Why the value stored before could not be put back.
  std::optional<std::string> put_back_failure;
  // A success, once the writes its settle queued landed.
  std::optional<HeldOutcome> storing;
  file_writer::Writes settled_writes;
  std::optional<HeldOutcome> outcome;
  // Until it has ended, a closing window carries it on.
  kavo_ui::WorkHold finishing;
};

template <class Change, class Result> struct TypedRecord final : Record {
  Change change;
  std::optional<StepEnd<Result>> end;
  std::move_only_function<void(channel::Sender<Result>)> start;
  std::move_only_function<HeldOutcome(Change&, const StepEnd<Result>&)> settle;
  std::move_only_function<PutBackWrite(Change&)> put_back_with;
  std::move_only_function<file_writer::Writes(const Change&)> stored_by;
  std::move_only_function<std::optional<Result>(Change&, kavo_ui::Instant)> follow_with;
  std::move_only_function<bool(const Change&)> withdrawn_by;
  std::optional<channel::Receiver<Result>> results;

  bool has_step() const override { return true; }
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
  void follow_step(kavo_ui::Instant now) override {
    if (!results || !follow_with) {
      return;
    }
    if (auto ended = follow_with(change, now)) {
      results.reset();
      finish(std::move(*ended));
    }
  }
  void end_without_step(StepNotRun why) override { finish(std::unexpected(std::move(why))); }
  void finish(StepEnd<Result> ended) {
    end = std::move(ended);
    cancelled = withdrawn_by && withdrawn_by(change);
    HeldOutcome answer = settle(change, *end);
    if (answer && stored_by) {
      if (auto writes = stored_by(change); !writes.empty()) {
        storing = std::move(answer);
        settled_writes = std::move(writes);
        advance();
        return;
      }
    }
    // A change whose own write failed stored nothing to put back.
    const bool stored = *end || end->error().why != StepNotRun::Why::write_failed;
    PutBackWrite written;
    if (!answer && stored && put_back_with) {
      written = put_back_with(change);
    }
    answer_with(std::move(answer), std::move(written));
  }
};

} // namespace held_detail

// A page's hold on an operation it handed over (or took over from the page
// before it). Copies share it.
template <class Change, class Result> class HeldHandle {
public:
  HeldHandle() = default;
  explicit HeldHandle(std::shared_ptr<held_detail::TypedRecord<Change, Result>> record) : record(std::move(record)) {}

  // What the page handed over with it.
  const Change& change() const { return record->change; }
  // The runner's record it answers; `no_operation` for a person's change.
  OperationId id() const { return record->id; }
  bool ended() const { return record->outcome.has_value(); }
  // Once ended: what the step gave, or why it did not run.
  const StepEnd<Result>& end() const { return *record->end; }
  // Once ended: how it was answered.
  const HeldOutcome& outcome() const { return *record->outcome; }
  // The write that put back the value stored before a failure; the page's
  // later saves rest on it.
  const file_writer::Writes& put_back() const { return record->put_back; }
  // Once ended: why the value stored before a failure could not be put
  // back; none when it was, or nothing was to be.
  const std::optional<std::string>& put_back_failure() const { return record->put_back_failure; }

  // The same held operation.
  friend bool operator==(const HeldHandle& a, const HeldHandle& b) { return a.record == b.record; }

private:
  std::shared_ptr<held_detail::TypedRecord<Change, Result>> record;
};

// A step the program holds whose result the page that started it takes as
// it would a worker's message: `try_recv` answers as a channel's does. A
// page that goes leaves it running, and the record answers its caller.
template <class Result> class HeldAnswer {
public:
  using Record = held_detail::TypedRecord<std::monostate, Result>;

  explicit HeldAnswer(std::shared_ptr<Record> record) : record(std::move(record)) {}

  // Empty while the step runs; then its result, once; disconnected when it
  // ended without one.
  std::expected<Result, channel::TryRecvError> try_recv() {
    if (!record->end || taken) {
      return std::unexpected(taken ? channel::TryRecvError::disconnected : channel::TryRecvError::empty);
    }
    taken = true;
    if (!*record->end) {
      return std::unexpected(channel::TryRecvError::disconnected);
    }
    return std::move(**record->end);
  }
  // The runner's record it answers; `no_operation` for a person's change.
  OperationId id() const { return record->id; }

private:
  std::shared_ptr<Record> record;
  bool taken = false;
};

// What a page hands over.
template <class Change, class Result> struct HeldPlan {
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
  // After a failed answer, unless the change's own write failed: writes the
  // value stored before the change back. The answer
  // waits for that write, and says so when it fails.
  std::move_only_function<PutBackWrite(Change&)> put_back = nullptr;
  // After a success: the writes `settle` queued that the success rests on
  // (the time of a check). The answer waits for them, and fails as a
  // setting not saved when one fails.
  std::move_only_function<file_writer::Writes(const Change&)> stored = nullptr;
  // While the step runs, at each advance with the window's clock: moves a
  // step of stages on (a check, then the write it allowed), or ends it with
  // a result of its own (a time limit on the window's clock).
  std::move_only_function<std::optional<Result>(Change&, kavo_ui::Instant)> follow = nullptr;
  // Once ended: whether the person withdrew it before it did anything. It
  // is answered as cancelled, and told to nobody as a failure.
  std::move_only_function<bool(const Change&)> withdrawn = nullptr;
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
  // The runner accepted a request for the page of `owner`: its record lives
  // until the answer is taken or it is forgotten.
  OperationId accept(std::string operation,
                     std::string owner,
                     std::optional<kavo_ui::OperationTicket> ticket = std::nullopt,
                     std::string failure_code = {},
                     std::uint8_t failure_flag = 0);
  // A cancel of the caller drops the running step of `id` (one that changes
  // nothing), answered with `text`.
  void drop_on_cancel(OperationId id, std::string text);
  // The text a cancel of the running `id` is answered with; none when a
  // cancel does not end it.
  std::optional<std::string> dropped_by_cancel(OperationId id) const;

  // The page hands over what the request `id` (or, with `no_operation`, a
  // person's change) still has to do; its step starts at once when it
  // waits for no write that has not landed.
  template <class Change, class Result> HeldHandle<Change, Result> hold(OperationId id, HeldPlan<Change, Result> plan) {
    return HeldHandle<Change, Result>(take(id, std::move(plan)));
  }
  // The same for a step whose page takes its result as a worker's message.
  template <class Result> HeldAnswer<Result> hold_answer(OperationId id, HeldPlan<std::monostate, Result> plan) {
    return HeldAnswer<Result>(take(id, std::move(plan)));
  }
  // The page carried the request out: a failure is the answer; a success
  // is once `writes`, which its values rest on, have landed, and fails with
  // the first of them that fails.
  void end(OperationId id, HeldOutcome outcome, file_writer::Writes writes = {});
  // The request waits only for the person to confirm it.
  void await_confirmation(OperationId id);

  // How the record stands; idle for one the program does not hold.
  OperationStatus status_of(OperationId id) const;
  // Whether its page still has to carry it out: accepted, nothing handed
  // over and not ended.
  bool with_page(OperationId id) const;
  // The one record a page still has to carry out; `no_operation` when none.
  OperationId needing_page() const;
  // The record a caller polls with this ticket; `no_operation` when none.
  OperationId of_ticket(const kavo_ui::OperationTicket& ticket) const;
  // Once ended (its writes landed and its step settled): how.
  std::optional<HeldOutcome> answer(OperationId id) const;
  const std::string& failure_code(OperationId id) const;
  std::uint8_t failure_flag(OperationId id) const;
  // Once ended: whether the person withdrew it.
  bool cancelled(OperationId id) const;
  // Who polls for its answer; none for a record nobody polls.
  std::optional<kavo_ui::OperationTicket> ticket_of(OperationId id) const;
  // Whether it still waits only for the person to confirm it.
  bool awaiting_confirmation(OperationId id) const;
  // The id of the section whose page carries it out.
  const std::string& owner_of(OperationId id) const;
  // The answer was taken, or nobody will take it: the record goes.
  void forget(OperationId id);
  // What the window reports as its status: the text of the newest record
  // still running, else the answer of the newest one not yet taken; empty
  // when there is none.
  std::string status_line() const;

  // Starts the steps whose writes landed and settles those that ended. The
  // window's thread, at each sync, with the frame's time when it has one;
  // nothing else moves a record on.
  void advance(std::optional<kavo_ui::Instant> now = std::nullopt);
  // The failures of a person's own changes that ended after their page had
  // gone, once each: nobody else would tell them.
  std::vector<std::string> take_unseen_failures();

  // The changes of a section still running, as a new page of it takes them
  // over; a page adopts only those of its own kind.
  template <class Change, class Result>
  std::vector<HeldHandle<Change, Result>> running_of(std::string_view owner) const {
    std::vector<HeldHandle<Change, Result>> found;
    for (const auto& record : records) {
      if (record->owner != owner || record->outcome) {
        continue;
      }
      if (auto typed = std::dynamic_pointer_cast<held_detail::TypedRecord<Change, Result>>(record)) {
        found.emplace_back(std::move(typed));
      }
    }
    return found;
  }

private:
  template <class Change, class Result>
  std::shared_ptr<held_detail::TypedRecord<Change, Result>> take(OperationId id, HeldPlan<Change, Result> plan) {
    auto record = std::make_shared<held_detail::TypedRecord<Change, Result>>();
    record->owner = std::move(plan.owner);
    record->writes = std::move(plan.writes);
    record->change = std::move(plan.change);
    record->start = std::move(plan.start);
    record->settle = std::move(plan.settle);
    record->put_back_with = std::move(plan.put_back);
    record->stored_by = std::move(plan.stored);
    record->follow_with = std::move(plan.follow);
    record->withdrawn_by = std::move(plan.withdrawn);
    record->finishing = kavo_ui::WakeHandle().hold_finishing_work();
    place(id, record);
    record->advance(clock);
    return record;
  }
  // Puts the handed-over record where the runner's record of `id` stood,
  // with its number, caller and text; a person's change goes last.
  void place(OperationId id, std::shared_ptr<held_detail::Record> record);
  held_detail::Record* find(OperationId id) const;

  // Oldest first: those not yet ended, and ended ones whose answer nobody
  // has taken yet.
  std::vector<std::shared_ptr<held_detail::Record>> records;
  OperationId last_id = no_operation;
  std::vector<std::string> unseen_failures;
  // The window's clock at its last sync.
  std::optional<kavo_ui::Instant> clock;
};

} // namespace settings
