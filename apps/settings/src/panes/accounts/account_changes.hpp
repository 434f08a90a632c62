#pragma once
// The account changes the window holds: a checked form's save, a removal and
// a replacement credential. Each is written on the one worker that writes
// account changes, in the order asked, and answered once written, whatever
// becomes of the page that asked for it; a new External Accounts page takes
// over the changes still running and shows them.

#include "account_probe/account_prober.hpp"
#include "accounts/account_mutation_journal.hpp"
#include "workers/held_operations.hpp"
#include "workers/serial_queue.hpp"

#include <accounts/accounts_store.hpp>
#include <kavo_ui/instant.hpp>
#include <secrets/secret_text.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view save_failure_prefix = "Could not save: ";
inline constexpr std::string_view account_write_lost_message = "the change ended without an answer";
inline constexpr std::string_view check_timed_out_message = "connection check timed out";
inline constexpr std::string_view check_withdrawn_message = "cancelled during the connection check";
// How long a whole connection check may take, on the window's clock.
inline constexpr std::chrono::seconds check_time_limit{10};

struct AccountChange {
  enum class Kind { save, removal, credential };
  Kind kind = Kind::save;
  // The account it changes.
  std::string id;
  // Its connection check still runs: nothing is written before the server
  // accepted what was submitted.
  bool checking = false;
  // Set by the person's Cancel while the check runs: the change ends
  // without writing anything, answered as cancelled.
  std::shared_ptr<bool> withdrawn = std::make_shared<bool>(false);
};

// Whether the person withdrew the change during its check.
inline bool is_withdrawn(const AccountChange& change) {
  return *change.withdrawn;
}

using HeldAccountChange = HeldHandle<AccountChange, AccountResult>;

// The change's own outcome, or the failure of a write that ended without
// one.
AccountResult account_change_result(const StepEnd<AccountResult>& end);

// How the change is answered: an empty success, or its failure's text (a
// form's after "Could not save: ").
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

// What a checked change asks the server before it is written.
struct AccountCheck {
  accounts::Account account;
  secrets::SecretText credential;
  // When it counts as failed, on the window's clock.
  kavo_ui::Instant deadline;
  // The failure when the check's worker ends without a result.
  std::string stopped;
};

// The same for a change whose connection check comes first: `check` runs on
// a worker of `check_workers`, and only once the server accepted it is
// `job` queued on the account writes. A check that fails, stops or outlives
// its deadline ends the change with its text, and nothing is written.
HeldAccountChange hold_checked_change(HeldOperations& held,
                                      OperationId record,
                                      const std::shared_ptr<SerialQueue>& writes,
                                      const WorkerStarter& check_workers,
                                      const WorkerStarter& change_workers,
                                      SharedAccountProber prober,
                                      AccountCheck check,
                                      AccountChange change,
                                      std::move_only_function<AccountResult()> job);

// A submit that came while the same change ran (the request beside a
// click): `record` is answered with that change's end.
void join_account_change(HeldOperations& held, OperationId record, HeldAccountChange running);

} // namespace settings::panes
