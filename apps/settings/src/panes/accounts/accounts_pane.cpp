/*
 * Sets up the accounts pane: it loads the lists, vault and sync statuses, then takes in its
 * commands, prober, write queue and held operations through chained calls. Those calls return a
 * reference to the same pane, so the chain must end in a move, as it does in make_accounts_pane,
 * before the temporary dies. reload_accounts reads the three sources again and asks for a rebuild.
 */
#include "panes/accounts/accounts_pane.hpp"
#include "panes/accounts/make_accounts_pane.hpp"

#include "accounts/account_startup.hpp"

#include <chrono>
#include <kavo_ui/widgets/support.hpp>
#include <utility>

namespace settings::panes {
namespace {

std::int64_t system_unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

AccountsPane::AccountsPane(AccountLists initial, accounts::status::AccountSyncStatusStore loaded, bool example_rows)
    : lists(std::move(initial)), vault(accounts::vault::SecretVault::open()), statuses(std::move(loaded)),
      examples(example_rows), unix_now(system_unix_now) {
  // Runs in the body because the lines are computed from members set above, the clock among them.
  shown_sync_lines = sync_lines();
}

AccountsPane AccountsPane::new_pane(const std::shared_ptr<SerialQueue>& writes) {
  // While writes are pending the store is read plainly, for the reason given in reload_accounts. A
  // null queue counts as idle and takes the startup path.
  AccountLists lists = writes && !writes->idle() ? account_lists_from_store(accounts::AccountStore::load())
                                                 : load_account_store_at_startup();
  return AccountsPane(std::move(lists), accounts::status::AccountSyncStatusStore::load(), false);
}

AccountsPane AccountsPane::with_store(AccountLists lists, bool examples) {
  return AccountsPane(std::move(lists), {}, examples);
}

AccountsPane&& AccountsPane::with_commands(AccountCommandCell cell) && {
  commands = std::move(cell);
  return std::move(*this);
}

AccountsPane&& AccountsPane::with_prober(SharedAccountProber shared) && {
  prober = std::move(shared);
  return std::move(*this);
}

AccountsPane&& AccountsPane::with_account_writes(std::shared_ptr<SerialQueue> queue) && {
  // A null queue is ignored, so the pane keeps the one it has.
  if (queue) {
    account_writes = std::move(queue);
  }
  return std::move(*this);
}

AccountsPane&& AccountsPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  take_over_changes();
  return std::move(*this);
}

AccountsPane&& AccountsPane::with_unix_clock(std::function<std::int64_t()> clock) && {
  unix_now = std::move(clock);
  // Ages depend on the clock, so the lines computed in the constructor are replaced.
  shown_sync_lines = sync_lines();
  return std::move(*this);
}

void AccountsPane::reload_accounts() {
  // The next queued change may be writing its journal now: nothing here
  // takes it for an interrupted one.
  lists = account_lists_from_store(accounts::AccountStore::load());
  statuses = accounts::status::AccountSyncStatusStore::load();
  vault = accounts::vault::SecretVault::open();
  request_rebuild();
}

bool AccountsPane::needs_idle_sync() const {
  // The check's time limit runs on the window's clock.
  if (checking()) {
    return true;
  }
  return page() != nullptr && page()->needs_idle_sync();
}

std::unique_ptr<kavo_ui::Widget> make_accounts_pane(const PaneCells& cells) {
  // with_status comes last, so take_over_changes runs on a pane that already has its commands,
  // prober and queue.
  return kavo_ui::boxed(AccountsPane::new_pane(cells.account_writes)
                            .with_commands(cells.account_commands)
                            .with_prober(cells.account_prober ? cells.account_prober : production_account_prober())
                            .with_account_writes(cells.account_writes)
                            .with_status(cells.held_operations));
}

} // namespace settings::panes
