#pragma once
// How each account last synchronised. Other programs (the mail and file
// clients) write these statuses; the settings program reads them and drops
// the status of an account it removes.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace accounts {

// The status file under a configuration root.
std::filesystem::path sync_status_path_in(const std::filesystem::path& root);

} // namespace accounts

namespace accounts::status {

enum class AccountSyncHealth : std::uint8_t { never, syncing, healthy, offline, needs_authentication, error };

// "never", "syncing" … as stored; none for any other text.
std::string_view health_name(AccountSyncHealth health);
std::optional<AccountSyncHealth> health_from_name(std::string_view name);

struct AccountSyncStatus {
  AccountSyncHealth health = AccountSyncHealth::never;
  std::optional<std::int64_t> last_attempt_unix;
  std::optional<std::int64_t> last_success_unix;
  std::optional<std::string> message;

  friend bool operator==(const AccountSyncStatus&, const AccountSyncStatus&) = default;
};

struct AccountSyncStatusStore {
  // Account id → status, in byte order of the ids.
  std::map<std::string, AccountSyncStatus, std::less<>> statuses;
  // Set when the file exists but could not be read; such a store is never
  // written over the file.
  std::optional<std::string> load_error;

  // Empty without a configuration root or a file; a file that cannot be read
  // gives an empty store with load_error set, and a warning is logged.
  static AccountSyncStatusStore load();
  static AccountSyncStatusStore load_at(const std::filesystem::path& path);
  static std::expected<AccountSyncStatusStore, std::string> read(std::string_view text);

  const AccountSyncStatus* get(std::string_view id) const;
  // False when the account had no status.
  bool remove(std::string_view id);

  std::expected<void, std::string> save() const;
  std::expected<void, std::string> save_to(const std::filesystem::path& path) const;

  friend bool operator==(const AccountSyncStatusStore&, const AccountSyncStatusStore&) = default;
};

std::string sync_status_store_json(const AccountSyncStatusStore& store);
nlohmann::ordered_json sync_status_json(const AccountSyncStatus& status);

} // namespace accounts::status
