#include "accounts/account_removal.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>

#include <optional>
#include <string>
#include <utility>

namespace settings {
namespace {

// Puts the removed credential back, when the removal took one.
AccountResult restore_secret(std::string_view id, const std::optional<accounts::vault::SecretRecord>& removed) {
  if (!removed) {
    return {};
  }
  return write_account_secret(id, &*removed);
}

// Several failed restorations as one text, joined by "; ".
AccountResult combined(const AccountResult& first, const AccountResult& second) {
  if (!first && !second) {
    return std::unexpected(first.error() + "; " + second.error());
  }
  return first ? second : first;
}

// Ends a failed step: the journal goes only when every undo succeeded;
// otherwise it stays for the next recovery.
AccountResult fail_step(std::string message, const AccountResult& rollback) {
  if (rollback) {
    (void)clear_account_mutation();
  }
  return std::unexpected(append_rollback_error(std::move(message), rollback));
}

} // namespace

AccountResult remove_account(AccountKind kind, std::string_view id) {
  return remove_account_observed(kind, id, [](RemovalWrite) {});
}

AccountResult
remove_account_observed(AccountKind kind, std::string_view id, const std::function<void(RemovalWrite)>& after_write) {
  // An older change is rolled back before the stores are read, so this
  // change starts from what recovery restored, not from a stale copy.
  if (auto recovered = recover_account_mutation(); !recovered) {
    return recovered;
  }
  const auto store = accounts::AccountStore::load();
  if (const auto* account = store.get(id); account != nullptr && account->type_id != account_kind_type_id(kind)) {
    return std::unexpected(std::string(account_type_changed_message));
  }
  auto statuses = accounts::status::AccountSyncStatusStore::load();
  if (auto begun = begin_account_mutation(store, statuses); !begun) {
    return begun;
  }

  auto vault = accounts::vault::SecretVault::open();
  // A vault that cannot be read may still hold the credential: removing the
  // account without it would report a credential removed that is not.
  if (const auto& unreadable = vault.load_error()) {
    (void)clear_account_mutation();
    return std::unexpected("could not remove saved credential: " + *unreadable);
  }
  auto removed = vault.remove(id);
  if (removed) {
    if (auto saved = vault.try_save(); !saved) {
      (void)clear_account_mutation();
      return std::unexpected("could not remove saved credential: " + saved.error());
    }
    after_write(RemovalWrite::vault);
  }

  auto working = store;
  working.remove(id);
  if (auto saved = working.save(); !saved) {
    return fail_step("could not remove account metadata: " + saved.error(), restore_secret(id, removed));
  }
  after_write(RemovalWrite::store);

  statuses.remove(id);
  if (auto saved = statuses.save(); !saved) {
    auto store_undo = store.save();
    auto vault_undo = restore_secret(id, removed);
    return fail_step("could not remove account sync status: " + saved.error(), combined(store_undo, vault_undo));
  }
  after_write(RemovalWrite::status);

  return finish_account_mutation("account removal");
}

} // namespace settings
