#pragma once
// Saving an added or edited external account under the account change
// journal: its credential into the vault, then its record into the account
// store. A failed store write puts the old credential back; when that fails
// too, the journal stays and the next start rolls the change back. Sync
// statuses are never changed by a save.

#include "accounts/account_mutation_journal.hpp"

#include <accounts/accounts_store.hpp>
#include <secrets/secret_text.hpp>

#include <optional>
#include <string_view>

namespace settings {

inline constexpr std::string_view account_store_save_warning = "failed to persist account metadata";

// Saves `account`. With a `credential`, the vault record of the account is
// replaced first (its other fields kept); without one the stored credential
// stays as it is.
AccountResult save_account(const accounts::Account& account, const secrets::SecretText* credential);

} // namespace settings
