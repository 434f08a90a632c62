/*
 * Looks up the configuration root once and derives the five paths from it, so the list is either
 * complete for one root or empty; the journal's path is composed as account_mutation_journal_path
 * composes it.
 */
#include "accounts/account_change_files.hpp"

#include "accounts/account_mutation_journal.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/config_root.hpp>
#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>

namespace settings {

std::vector<std::filesystem::path> account_change_files() {
  const auto root = accounts::config_root();
  if (!root) {
    return {};
  }
  return {accounts::accounts_dir_in(*root) / account_mutation_journal_name,
          accounts::account_store_path_in(*root),
          accounts::sync_status_path_in(*root),
          accounts::vault::vault_path_in(*root),
          accounts::vault::vault_key_path_in(*root)};
}

} // namespace settings
