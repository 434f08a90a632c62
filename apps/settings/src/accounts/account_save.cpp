#include "accounts/account_save.hpp"

#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>
#include <logging/log.hpp>

#include <string>
#include <utility>

namespace settings {
namespace {

using accounts::vault::SecretRecord;

// The credential saved into the vault; the record it replaced, or none.
struct SecretWrite {
  std::optional<SecretRecord> previous;
};

std::expected<SecretWrite, std::string> write_credential(std::string_view id, const secrets::SecretText& credential) {
  auto vault = accounts::vault::SecretVault::open();
  SecretWrite write;
  SecretRecord record;
  if (const auto* stored = vault.get(id)) {
    write.previous = stored->clone();
    record.fields = stored->fields;
  }
  record.secret = secrets::SecretText(credential.view());
  vault.put(id, std::move(record));
  if (auto saved = vault.try_save(); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return write;
}

} // namespace

AccountResult save_account(const accounts::Account& account, const secrets::SecretText* credential) {
  // An older change is rolled back before the stores are read, so this
  // change starts from what recovery restored, not from a stale copy.
  if (auto recovered = recover_account_mutation(); !recovered) {
    return recovered;
  }
  auto store = accounts::AccountStore::load();
  const auto statuses = accounts::status::AccountSyncStatusStore::load();
  if (auto begun = begin_account_mutation(store, statuses); !begun) {
    return begun;
  }

  std::optional<SecretWrite> written;
  if (credential != nullptr) {
    auto write = write_credential(account.id, *credential);
    if (!write) {
      (void)clear_account_mutation();
      return std::unexpected("could not save credential: " + write.error());
    }
    written = std::move(*write);
  }

  store.upsert(account);
  if (auto saved = store.save(); !saved) {
    const std::string& error = saved.error();
    if (written) {
      const auto* previous = written->previous ? &*written->previous : nullptr;
      if (auto restored = write_account_secret(account.id, previous); !restored) {
        // The journal stays: the next start puts the old vault back.
        return std::unexpected("could not persist account: " + error +
                               "; credential rollback also failed: " + restored.error());
      }
    }
    (void)clear_account_mutation();
    logging::warn_target(logging::settings_target,
                         "settings::accounts",
                         account_store_save_warning,
                         {{"op", "account_store_save"}, {"error", error}});
    return std::unexpected("could not persist account: " + error);
  }
  return finish_account_mutation("account save");
}

} // namespace settings
