#pragma once
// The account change journal: a change of an external account touches the
// account store, the sync statuses and the secret vault, which cannot be
// written together; the journal records the state before the change, so an
// interrupted change can be rolled back.

#include <expected>
#include <filesystem>
#include <string>

namespace settings {

inline constexpr std::string_view account_mutation_journal_name = "mutation-journal.json";

// The journal's path under the account configuration root; "no config dir"
// without one.
std::expected<std::filesystem::path, std::string> account_mutation_journal_path();

// Rolls back an unfinished change. Without a journal there is nothing to do.
// A journal that is found stays in place (and an error is returned) until it
// has been rolled back, so nothing it records is lost.
std::expected<void, std::string> recover_account_mutation();

} // namespace settings
