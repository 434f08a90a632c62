#include "accounts/account_mutation_journal.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/config_root.hpp>

#include <system_error>

namespace settings {

std::expected<std::filesystem::path, std::string> account_mutation_journal_path() {
  auto root = accounts::config_root();
  if (!root) {
    return std::unexpected(std::string("no config dir"));
  }
  return accounts::accounts_dir_in(*root) / account_mutation_journal_name;
}

std::expected<void, std::string> recover_account_mutation() {
  auto path = account_mutation_journal_path();
  if (!path) {
    return std::unexpected(path.error());
  }
  std::error_code ec;
  auto status = std::filesystem::status(*path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    return {};
  }
  if (ec) {
    return std::unexpected("could not read account transaction intent: " + ec.message());
  }
  // Restoring the stores from the journal comes with the account stores'
  // writers; until then the journal is kept for the next start.
  return std::unexpected(
      std::string("an interrupted account change was found and is kept until it can be rolled back"));
}

} // namespace settings
