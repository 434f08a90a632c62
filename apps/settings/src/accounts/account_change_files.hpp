#pragma once
// The stored files an account change may write: the journal, the account
// store, the sync statuses, the secret vault and its key. None without a
// configuration root, where no change can be written.

#include <filesystem>
#include <vector>

namespace settings {

std::vector<std::filesystem::path> account_change_files();

} // namespace settings
