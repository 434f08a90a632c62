/*
 * Runs account changes as held operations, so that each one's progress and answer live with
 * HeldOperations and not with a page. A plain change goes straight onto the serial write queue. A
 * checked one first probes the server on another worker, and repeated calls of CheckedRun::follow
 * move it on, queueing the write only after the server accepted. The start and follow steps of a
 * checked change share one CheckedRun, which keeps the result channel open in between. A joined
 * request writes nothing and ends with the change it was attached to.
 */
#include "panes/accounts/account_changes.hpp"

#include "accounts/account_change_files.hpp"
#include "section_list/settings_section.hpp"
#include "workers/writes_in_progress.hpp"

#include <array>
#include <utility>

namespace settings::panes {
namespace {

// By the change's kind.
constexpr std::array<std::string_view, 3> thread_names = {
    "kavo-account-save", "kavo-account-remove", "kavo-account-credential"};

} // namespace

AccountResult account_change_result(const StepEnd<AccountResult>& end) {
  // There are two layers of failure: an empty end means that the write gave no result at all,
  // while a filled one may itself hold an error, which is passed on unchanged.
  if (!end) {
    return std::unexpected(std::string(account_write_lost_message));
  }
  return *end;
}

HeldOutcome account_change_answer(AccountChange& change, const StepEnd<AccountResult>& end) {
  const AccountResult result = account_change_result(end);
  // Only a save gets the prefix. A timed-out check on a form is answered "Could not save:
  // connection check timed out", while a credential change with the same error gets the bare text.
  const bool form = change.kind == AccountChange::Kind::save;
  if (!result) {
    return std::unexpected(form ? std::string(save_failure_prefix) + result.error() : result.error());
  }
  return std::string();
}

namespace {

// Turns a worker's fault into an ordinary failed result, so it reaches the answer by the same path
// as an error the job returned.
auto change_fault() {
  return [](const WorkerFault& fault) { return AccountResult(std::unexpected(fault.text)); };
}

// A checked change while it runs: the check's reply, then the write's
// channel, which the record reads.
struct CheckedRun {
  // Filled when the check starts and emptied once its reply is taken or the change is withdrawn;
  // follow does nothing while it is empty.
  std::optional<channel::Receiver<ProbeResult>> check;
  std::optional<channel::Sender<AccountResult>> results;
  std::shared_ptr<SerialQueue> writes;
  WorkerStarter workers;
  std::move_only_function<AccountResult()> job;
  kavo_ui::Instant deadline;
  std::string stopped;

  // Moves the change on from its check: none while it runs or once the
  // write is queued, else how it ended.
  std::optional<AccountResult> follow(AccountChange& change, kavo_ui::Instant now) {
    // After the write is queued `checking` is false, so later calls stop here and the end comes
    // through the result channel.
    if (!change.checking || !check) {
      return std::nullopt;
    }
    // Tested before the reply is read, so a cancel wins over an acceptance that is already waiting
    // in the channel.
    if (is_withdrawn(change)) {
      // Its worker runs on; the reply is dropped with the channel.
      check.reset();
      return AccountResult(std::unexpected(std::string(check_withdrawn_message)));
    }
    auto received = check->try_recv();
    if (!received && received.error() == channel::TryRecvError::empty) {
      // The deadline counts only while no reply is waiting. With a deadline at second 10, a reply
      // that came at 9.9 is still used by a call at 10.1, whereas an empty channel at exactly 10
      // ends the change.
      if (now >= deadline) {
        return AccountResult(std::unexpected(std::string(check_timed_out_message)));
      }
      return std::nullopt;
    }
    check.reset();
    // The channel closed without a reply, which is a different case from a reply that carries the
    // server's refusal, handled next.
    if (!received) {
      return AccountResult(std::unexpected(stopped));
    }
    if (!*received) {
      return AccountResult(std::unexpected(std::move(received->error())));
    }
    change.checking = false;
    // The files it may write count as being written from now on, not while
    // the server was asked.
    auto written = [job = std::move(job), files = hold_writes(account_change_files())]() mutable { return job(); };
    // The record's sender moves to the queue here, so from now on the job's own result ends the
    // change.
    writes->push(workers,
                 thread_names.at(static_cast<std::size_t>(change.kind)),
                 std::move(*results),
                 std::move(written),
                 change_fault());
    results.reset();
    return std::nullopt;
  }
};

} // namespace

HeldAccountChange hold_checked_change(HeldOperations& held,
                                      OperationId record,
                                      const std::shared_ptr<SerialQueue>& writes,
                                      const WorkerStarter& check_workers,
                                      const WorkerStarter& change_workers,
                                      SharedAccountProber prober,
                                      AccountCheck check,
                                      AccountChange change,
                                      std::move_only_function<AccountResult()> job) {
  // Must be set before the change moves into the plan: follow ignores a change that is not
  // checking, and its job would never be queued.
  change.checking = true;
  auto run = std::make_shared<CheckedRun>();
  run->writes = writes;
  run->workers = change_workers;
  run->job = std::move(job);
  run->deadline = check.deadline;
  // Copied out now because `check` is moved into the start step below.
  run->stopped = check.stopped;
  auto start = [run, check_workers, prober = std::move(prober), check = std::move(check)](
                   channel::Sender<AccountResult> results) mutable {
    // Kept in the shared run and not given to the probe, so the record goes on waiting while the
    // server is asked.
    run->results.emplace(std::move(results));
    auto [sender, receiver] = channel::make_channel<ProbeResult>();
    run->check.emplace(std::move(receiver));
    // The worker owns its copies: the page may go while it asks.
    auto probe = [prober = std::move(prober),
                  account = std::move(check.account),
                  credential = std::move(check.credential)] { return prober->probe(account, credential.view()); };
    // A fault in the probe is reported with the caller's `stopped` text; the fault's own text is
    // not used.
    check_workers.start(
        "kavo-account-check", std::move(sender), std::move(probe), [stopped = check.stopped](const WorkerFault&) {
          return ProbeResult(std::unexpected(stopped));
        });
  };
  return held.hold(
      record,
      HeldPlan<AccountChange, AccountResult>{
          std::string(SettingsSection(SettingsSection::external_accounts).id()),
          std::move(change),
          {},
          std::move(start),
          account_change_answer,
          nullptr,
          nullptr,
          [run](AccountChange& held_change, kavo_ui::Instant now) { return run->follow(held_change, now); },
          is_withdrawn});
}

namespace {

struct JoinedChange {
  // The handle of the change already under way, from which the joined record reads both its end
  // and its withdrawal.
  HeldAccountChange running;
};

} // namespace

void join_account_change(HeldOperations& held, OperationId record, HeldAccountChange running) {
  // Without a request there is nobody to answer, and the running change goes on unaffected.
  if (record == no_operation) {
    return;
  }
  // Its own channel stays open, unused: the running change's end is its end.
  auto kept = std::make_shared<std::optional<channel::Sender<AccountResult>>>();
  // Read before `running` is moved into the plan.
  const AccountChange::Kind kind = running.change().kind;
  (void)held.hold(record,
                  HeldPlan<JoinedChange, AccountResult>{
                      std::string(SettingsSection(SettingsSection::external_accounts).id()),
                      JoinedChange{std::move(running)},
                      {},
                      [kept](channel::Sender<AccountResult> results) { kept->emplace(std::move(results)); },
                      [kind](JoinedChange&, const StepEnd<AccountResult>& end) {
                        // The answer depends on the kind alone, so a change with an empty id is
                        // enough to word it like the original's.
                        AccountChange change{kind, {}};
                        return account_change_answer(change, end);
                      },
                      nullptr,
                      nullptr,
                      [kept](JoinedChange& joined, kavo_ui::Instant) -> std::optional<AccountResult> {
                        // Polled until the running change has ended; its result is then copied, so
                        // both requests get the same outcome.
                        if (!joined.running.ended()) {
                          return std::nullopt;
                        }
                        kept->reset();
                        return account_change_result(joined.running.end());
                      },
                      [](const JoinedChange& joined) { return is_withdrawn(joined.running.change()); }});
}

HeldAccountChange hold_account_change(HeldOperations& held,
                                      OperationId record,
                                      const std::shared_ptr<SerialQueue>& writes,
                                      const WorkerStarter& workers,
                                      AccountChange change,
                                      std::move_only_function<AccountResult()> job) {
  // Taken before `change` is moved into the plan.
  const auto name = thread_names.at(static_cast<std::size_t>(change.kind));
  // The files count as being written from this moment, including the wait in the queue, and stay
  // held as long as this closure lives. A checked change takes the same hold only after its check.
  auto written = [job = std::move(job), files = hold_writes(account_change_files())]() mutable { return job(); };
  return held.hold(
      record,
      HeldPlan<AccountChange, AccountResult>{
          std::string(SettingsSection(SettingsSection::external_accounts).id()),
          std::move(change),
          {},
          step_in_queue<AccountResult>(writes, workers, std::string(name), std::move(written), change_fault()),
          account_change_answer});
}

} // namespace settings::panes
