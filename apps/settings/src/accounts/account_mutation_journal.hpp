#pragma once
// The account change journal: a change of an external account touches the
// account store, the sync statuses and the secret vault, which cannot be
// written together. Before the first write the state of all three is
// recorded in the journal; after the last the journal is removed. While it
// exists the change counts as unfinished, and recovery puts the recorded
// state back.

#include "json/reader.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/sync_status.hpp>
#include <accounts/vault.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view account_mutation_journal_name = "mutation-journal.json";

using AccountResult = std::expected<void, std::string>;

struct AccountMutationJournal {
  accounts::AccountStore previous_store;
  accounts::status::AccountSyncStatusStore previous_statuses;
  // The bytes of "vault.enc" as they lay on disk; none when there was no vault.
  std::optional<std::string> previous_vault_ciphertext;
};

// Compact JSON; the vault bytes as an array of integers, or null.
std::string account_mutation_journal_json(const AccountMutationJournal& journal);
json::Read<AccountMutationJournal> read_account_mutation_journal(std::string_view text);

// The journal's path under the account configuration root; "no config dir"
// without one.
std::expected<std::filesystem::path, std::string> account_mutation_journal_path();

// Rolls back any older change, then records the state before this one.
AccountResult begin_account_mutation(const accounts::AccountStore& store,
                                     const accounts::status::AccountSyncStatusStore& statuses);
// Removes the journal: the change is committed once the removal is flushed
// with its folder. When that flush fails, the journal is put back and the
// failure returned: the change still counts as unfinished.
AccountResult clear_account_mutation();
// Puts back the store, the statuses and the vault the journal recorded, then
// removes it. Without a journal there is nothing to do. A journal that does
// not decode, or whose state could not all be put back, stays.
AccountResult recover_account_mutation();
// The commit after the last write of a change named `name` ("account
// removal"); when the journal cannot be removed the change is rolled back.
AccountResult finish_account_mutation(std::string_view name);

// The message, with "; rollback also failed: …" when the rollback failed.
std::string append_rollback_error(std::string message, const AccountResult& rollback);

// Puts the record back under the id (none: removes the id's record) and
// saves the vault.
AccountResult write_account_secret(std::string_view id, const accounts::vault::SecretRecord* record);

} // namespace settings
