/*
 * Tracks accepted operations from request to final answer, including file writes that must settle
 * before an answer counts. A record either stays with its page until end is called or has a step,
 * which starts once its earlier writes succeed. Repeated advance calls move each record on without
 * blocking, and an outcome, once set, is left alone by later advances. Requests keep their id and
 * remain listed until forgotten, while records under no_operation are removed as soon as they
 * finish. Records are shared pointers, so a holder outside the list can still read one after its
 * removal.
 */
#include "workers/held_operations.hpp"

#include <kavo_ui/setting_failure.hpp>
#include <logging/log.hpp>

#include <algorithm>
#include <ranges>

namespace settings {
namespace {

// What a record the program does not hold has no more of.
const std::string nothing;
constexpr std::string_view log_module = "settings::held_operations";

// The answer must be a failure, because its error text is extended. The added sentence is joined
// cleanly either way: "Busy" and "Busy." both continue as "Busy. ".
HeldOutcome told_not_put_back(HeldOutcome answer, const std::string& reason, const std::string& owner) {
  logging::warn(log_module,
                "could not put back the value stored before a failed change",
                {{"section", owner}, {"error", reason}});
  const bool sentence_ended = answer.error().ends_with('.');
  return std::unexpected(answer.error() + (sentence_ended ? " " : ". ") + std::string(put_back_failed_text) + reason);
}

} // namespace

// There are three cases. With no put-back write the answer becomes final at once. If that write
// could not be made, the failure is added to the answer, which is then final. Otherwise the answer
// waits in putting_back until advance sees the write settle.
void held_detail::Record::answer_with(HeldOutcome answer, PutBackWrite written) {
  if (written && !*written) {
    put_back_failure = written->error();
    answer = told_not_put_back(std::move(answer), written->error(), owner);
  } else if (written) {
    put_back = {**written};
    putting_back = std::move(answer);
    return;
  }
  outcome = std::move(answer);
  finishing.reset();
}

// Each call handles the phase the record is in. Storing and putting back are tested before
// step_started, so a record in either phase does not take its step's result a second time.
void held_detail::Record::advance(std::optional<kavo_ui::Instant> now) {
  if (outcome) {
    return;
  }
  if (storing) {
    auto written = file_writer::outcome_of(settled_writes);
    // An empty result means the writes are still under way; the record stays as it is until a
    // later call.
    if (written) {
      // A successful answer is held back until its writes settle. If they fail, the "not saved"
      // error replaces it, so success is not reported for a value that was not stored.
      outcome = *written
                    ? std::move(*storing)
                    : HeldOutcome(std::unexpected(std::string(kavo_ui::setting_not_saved_prefix) + written->error()));
      finishing.reset();
    }
    return;
  }
  if (putting_back) {
    auto written = file_writer::outcome_of(put_back);
    if (written) {
      if (!*written) {
        put_back_failure = written->error();
      }
      outcome =
          *written ? std::move(*putting_back) : told_not_put_back(std::move(*putting_back), written->error(), owner);
      finishing.reset();
    }
    return;
  }
  if (step_started) {
    // Without a time the step is not followed, but a result it already has is still taken.
    if (now) {
      follow_step(*now);
    }
    take_step_result();
    return;
  }
  if (!has_step() && !ended_by_page) {
    // Still with its page.
    return;
  }
  if (!has_step() && !*ended_by_page) {
    // A failure waits for nothing.
    outcome = std::move(ended_by_page);
    finishing.reset();
    return;
  }
  auto written = file_writer::outcome_of(writes);
  if (!written) {
    return;
  }
  if (has_step()) {
    // The step depends on the earlier writes, so a failed write ends the record without starting
    // it.
    if (!*written) {
      end_without_step(StepNotRun{StepNotRun::Why::write_failed, written->error()});
      return;
    }
    start_step();
    // A step that answered at once (no thread) ends here.
    take_step_result();
    return;
  }
  outcome = *written ? std::move(*ended_by_page)
                     : HeldOutcome(std::unexpected(std::string(kavo_ui::setting_not_saved_prefix) + written->error()));
  finishing.reset();
}

OperationId HeldOperations::accept(std::string operation,
                                   std::string owner,
                                   std::optional<kavo_ui::OperationTicket> ticket,
                                   std::string failure_code,
                                   std::uint8_t failure_flag) {
  auto record = std::make_shared<held_detail::Record>();
  record->id = ++last_id;
  record->operation = std::move(operation);
  record->owner = std::move(owner);
  record->ticket = ticket;
  record->failure_code = std::move(failure_code);
  record->failure_flag = failure_flag;
  // Records are kept in order of acceptance: needing_page searches from the oldest and status_line
  // from the newest.
  records.push_back(std::move(record));
  return last_id;
}

void HeldOperations::drop_on_cancel(OperationId id, std::string text) {
  if (auto* record = find(id)) {
    record->dropped_by_cancel = std::move(text);
  }
}

// The text is given only while the operation is unfinished; once there is an outcome, cancelling
// has nothing left to drop.
std::optional<std::string> HeldOperations::dropped_by_cancel(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr && !record->outcome ? record->dropped_by_cancel : std::nullopt;
}

void HeldOperations::place(OperationId id, std::shared_ptr<held_detail::Record> record) {
  // Several records may share no_operation, so that id must not match one of them.
  auto found = std::ranges::find_if(records, [&](const auto& held) { return id != no_operation && held->id == id; });
  if (found == records.end() || !with_page(id)) {
    // A person's change, or a request that already ended (withdrawn with
    // its page): the work still runs to its end, but answers nobody.
    records.push_back(std::move(record));
    return;
  }
  // The new record takes over the request's id, ticket and failure details in the same list
  // position, so callers can go on using the id. Its owner stays its own. Moving from the old
  // record is fine because the list drops it right afterwards.
  record->id = id;
  record->operation = std::move((*found)->operation);
  record->ticket = (*found)->ticket;
  record->failure_code = std::move((*found)->failure_code);
  record->failure_flag = (*found)->failure_flag;
  record->dropped_by_cancel = std::move((*found)->dropped_by_cancel);
  *found = std::move(record);
}

// The pointer is borrowed from the list and must not be kept across a call that may replace or
// erase the record.
held_detail::Record* HeldOperations::find(OperationId id) const {
  if (id == no_operation) {
    return nullptr;
  }
  auto found = std::ranges::find_if(records, [&](const auto& record) { return record->id == id; });
  return found == records.end() ? nullptr : found->get();
}

void HeldOperations::end(OperationId id, HeldOutcome outcome, file_writer::Writes writes) {
  auto* record = find(id);
  // Only the first end counts: once ended_by_page is set, with_page is false and later calls are
  // ignored.
  if (record == nullptr || !with_page(id)) {
    return;
  }
  record->awaiting_confirmation = false;
  record->ended_by_page = std::move(outcome);
  record->writes = std::move(writes);
  // Advancing right away gives a failure its outcome before this call returns, as it does not wait
  // for writes.
  record->advance();
}

void HeldOperations::await_confirmation(OperationId id) {
  if (with_page(id)) {
    find(id)->awaiting_confirmation = true;
  }
}

OperationStatus HeldOperations::status_of(OperationId id) const {
  const auto* record = find(id);
  if (record == nullptr) {
    return OperationStatus::idle();
  }
  if (record->outcome) {
    return *record->outcome ? OperationStatus::succeeded(record->operation, **record->outcome)
                            : OperationStatus::failed(record->operation, record->outcome->error());
  }
  // A page's answer still waiting for its writes is shown as saving, not as success. Records with
  // a step fall through to running until they have an outcome, even while their result is being
  // stored.
  if (record->ended_by_page) {
    return OperationStatus::saving(record->operation, record->ended_by_page->value_or(""), record->writes);
  }
  if (record->awaiting_confirmation) {
    return OperationStatus::awaiting_confirmation(record->operation);
  }
  return OperationStatus::running(record->operation);
}

bool HeldOperations::with_page(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr && !record->has_step() && !record->ended_by_page && !record->outcome;
}

OperationId HeldOperations::needing_page() const {
  for (const auto& record : records) {
    if (with_page(record->id)) {
      return record->id;
    }
  }
  return no_operation;
}

OperationId HeldOperations::of_ticket(const kavo_ui::OperationTicket& ticket) const {
  // A record without a ticket matches no ticket, since an empty optional is unequal to any value.
  auto found = std::ranges::find_if(records, [&](const auto& record) { return record->ticket == ticket; });
  return found == records.end() ? no_operation : (*found)->id;
}

// An empty result means either an unknown id or an operation that has not finished.
std::optional<HeldOutcome> HeldOperations::answer(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr ? record->outcome : std::nullopt;
}

// The reference points into the record, so it must not outlive it; an unknown id gives a reference
// to a constant empty string.
const std::string& HeldOperations::failure_code(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr ? record->failure_code : nothing;
}

std::uint8_t HeldOperations::failure_flag(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr ? record->failure_flag : 0;
}

bool HeldOperations::cancelled(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr && record->outcome && record->cancelled;
}

std::optional<kavo_ui::OperationTicket> HeldOperations::ticket_of(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr ? record->ticket : std::nullopt;
}

bool HeldOperations::awaiting_confirmation(OperationId id) const {
  return with_page(id) && find(id)->awaiting_confirmation;
}

const std::string& HeldOperations::owner_of(OperationId id) const {
  const auto* record = find(id);
  return record != nullptr ? record->owner : nothing;
}

void HeldOperations::forget(OperationId id) {
  std::erase_if(records, [&](const auto& record) { return id != no_operation && record->id == id; });
}

std::string HeldOperations::status_line() const {
  auto shown = [](const auto& record) { return record->id != no_operation; };
  // Unfinished work comes first, newest before older: if A is running and the later B has
  // finished, A's name is shown.
  for (const auto& record : records | std::views::reverse | std::views::filter(shown)) {
    if (!record->outcome) {
      return record->operation;
    }
  }
  for (const auto& record : records | std::views::reverse | std::views::filter(shown)) {
    // This is reached only when each shown record has an outcome, so the dereference holds, and
    // the newest one supplies the text.
    return *record->outcome ? **record->outcome : record->outcome->error();
  }
  return {};
}

void HeldOperations::advance(std::optional<kavo_ui::Instant> now) {
  // The last known time is kept, so a later call without one still gives the steps a clock.
  if (now) {
    clock = now;
  }
  {
    // A step's settle may hold something new: walk a copy.
    const auto walked = records;
    for (const auto& record : walked) {
      record->advance(clock);
    }
  }
  // A person's change that ended answers nobody: its page holds it through
  // its handle. One whose page has gone tells its failure to the window.
  std::erase_if(records, [&](const auto& record) {
    if (!record->outcome || record->id != no_operation) {
      return false;
    }
    // A count of 1 means that the list is the last holder. If a page still has its handle, the
    // count is higher and the page can read the failure itself; a cancelled change is not
    // reported.
    if (!*record->outcome && !record->cancelled && record.use_count() == 1) {
      unseen_failures.push_back(record->outcome->error());
    }
    return true;
  });
}

std::vector<std::string> HeldOperations::take_unseen_failures() {
  // The exchange empties the list, so each failure is handed over once.
  return std::exchange(unseen_failures, {});
}

} // namespace settings
