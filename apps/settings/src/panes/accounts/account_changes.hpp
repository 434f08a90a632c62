#pragma once
// The account changes the window holds: a checked form's save, a removal and
// a replacement credential. Each is written on the one worker that writes
// account changes, in the order asked, and answered once written, whatever
// becomes of the page that asked for it; a new External Accounts page takes
// over the changes still running and shows them.

#include "accounts/account_mutation_journal.hpp"
#include "cells/settings_cells.hpp"
#include "workers/held_operations.hpp"
#include "workers/serial_queue.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view save_failure_prefix = "Could not save: ";
inline constexpr std::string_view account_write_lost_message = "the change ended without an answer";

struct AccountChange {
  enum class Kind { save, removal, credential };
  Kind kind = Kind::save;
  // The account it changes.
  std::string id;
  // Where the form a command submitted is answered once saved or not; none
  // when nobody waits for it.
  std::optional<AccountFormOutcomeCell> answer_to;
};

using HeldAccountChange = HeldHandle<AccountChange, AccountResult>;

// The change's own outcome, or the failure of a write that ended without
// one.
AccountResult account_change_result(const StepEnd<AccountResult>& end);

// How the change is answered: an empty success, or its failure's text (a
// form's after "Could not save: "). A form waiting for it is answered too.
HeldOutcome account_change_answer(AccountChange& change, const StepEnd<AccountResult>& end);

// Queues `job` on the account writes, with the files it may write held as
// writes in progress, as a change the program holds; `record` is the
// request it answers, none for a person's own change.
HeldAccountChange hold_account_change(HeldOperations& held,
                                      OperationId record,
                                      const std::shared_ptr<SerialQueue>& writes,
                                      const WorkerStarter& workers,
                                      AccountChange change,
                                      std::move_only_function<AccountResult()> job);

} // namespace settings::panes
