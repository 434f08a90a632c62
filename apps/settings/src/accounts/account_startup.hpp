#pragma once
// The account lists as the External Accounts page starts: an interrupted
// account change rolled back, the store loaded, and the accounts of the two
// legacy stores of file and Nextcloud accounts imported once.

#include "accounts/account_records.hpp"

#include <accounts/accounts_store.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace settings {

inline constexpr std::string_view legacy_import_marker_name = "legacy-settings-import-v1";
inline constexpr std::string_view legacy_import_marker_text = "imported\n";

inline constexpr std::string_view recovery_failed_warning = "could not recover interrupted account mutation";
inline constexpr std::string_view import_save_failed_warning = "could not persist imported legacy accounts";
inline constexpr std::string_view import_mark_failed_warning = "could not mark legacy account import complete";

// Never fails: problems are logged and the lists show what could be read.
AccountLists load_account_store_at_startup();

// Whether the account files need work before anything reads them as the
// program starts: the journal of an interrupted change, or a temporary file
// of the journal that a killed write left. Only looks at the folder.
bool account_recovery_due();
// That work, off the window's thread: the journal's leftover temporary
// files removed and the interrupted change rolled back. What could not be
// done is logged.
void recover_accounts_at_start();

// Adds the legacy accounts whose ids the store lacks, file accounts first;
// true when the store gained one.
bool upsert_legacy_account(accounts::AccountStore& store, const DavStore& dav, const NextcloudStore& nextcloud);

std::optional<std::filesystem::path> legacy_dav_store_path();
std::optional<std::filesystem::path> legacy_nextcloud_store_path();
// Empty when the path is none or the file cannot be read or decoded.
DavStore load_legacy_dav_store(const std::optional<std::filesystem::path>& path);
NextcloudStore load_legacy_nextcloud_store(const std::optional<std::filesystem::path>& path);
std::optional<DavStore> parse_legacy_dav_store(std::string_view text);
std::optional<NextcloudStore> parse_legacy_nextcloud_store(std::string_view text);

} // namespace settings
