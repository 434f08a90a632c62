#pragma once
// Removing an external account from the device: its saved credential, its
// record in the account store and its sync status, under the account change
// journal. A failed step is undone; what could not be undone is left to the
// journal, which the next start rolls back. Data at the provider is never
// touched.

#include "accounts/account_mutation_journal.hpp"
#include "accounts/account_records.hpp"

#include <functional>
#include <string_view>

namespace settings {

inline constexpr std::string_view account_type_changed_message =
    "account type changed before removal; refresh Settings and try again";

// Removes the account with the id, which the caller saw under `kind`.
AccountResult remove_account(AccountKind kind, std::string_view id);

// The removal's writes, in order: the vault, the account store, the sync
// statuses. Crash tests end a process right after one of them.
enum class RemovalWrite : std::uint8_t { vault = 1, store = 2, status = 3 };
AccountResult
remove_account_observed(AccountKind kind, std::string_view id, const std::function<void(RemovalWrite)>& after_write);

} // namespace settings
