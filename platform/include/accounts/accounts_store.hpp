#pragma once
// The account store: the external accounts of the user (mail, calendar and
// file accounts) and which account of each type is the active one. It lives
// in one JSON file in the accounts folder under the configuration root.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace accounts {

struct Account {
  std::string id;
  // The stored type id: "email", "caldav", "webdav" or "nextcloud".
  std::string type_id;
  std::string display_name;
  // The settings of the account's kind; null when it has none.
  nlohmann::ordered_json config;
  bool enabled = true;
  // An index into the desktop's colour set.
  std::uint8_t tint = 0;
  std::optional<std::string> owner;

  friend bool operator==(const Account&, const Account&) = default;
};

// The folder of the account store, the account change journal and the
// import marker under a configuration root.
std::filesystem::path accounts_dir_in(const std::filesystem::path& root);

// The store file under a configuration root.
std::filesystem::path account_store_path_in(const std::filesystem::path& root);

// The folder of the secret vault under a configuration root.
std::filesystem::path vault_dir_in(const std::filesystem::path& root);

struct AccountStore {
  // In store order.
  std::vector<Account> accounts;
  // Stored type id → the id of the active account of that type.
  std::map<std::string, std::string, std::less<>> active;
  // Set when a store file exists but could not be read. Such a store is
  // empty, and must never be written over the file: that would delete every
  // account the file still holds.
  std::optional<std::string> load_error;

  // The stored accounts: an empty store when there is no configuration root
  // or no store file yet. A file that cannot be read or decoded gives an
  // empty store with load_error set, and a warning is logged.
  static AccountStore load();
  static AccountStore load_at(const std::filesystem::path& path);
  // Decodes the JSON form of a store: {"accounts": [...], "active": {...}};
  // both members may be missing. An account is an object or an array of its
  // members in order; "id" and "type_id" are required.
  static std::expected<AccountStore, std::string> read(std::string_view text);

  // The account with exactly this id, or none.
  const Account* get(std::string_view id) const;

  // Replaces the account with the same id where it stands, or appends it.
  void upsert(Account account);
  // Removes the account with this id; false when there was none.
  bool remove(std::string_view id);
  // The accounts of one stored type id, in store order.
  std::vector<Account> list(std::string_view type_id) const;
  // The id of the active account of a stored type id, if one is named.
  std::optional<std::string> active_id(std::string_view type_id) const;

  // Writes the store to its file under the configuration root (owner-only,
  // atomically). A store whose file could not be read is refused, so the
  // accounts still in that file are never written over.
  std::expected<void, std::string> save() const;
  std::expected<void, std::string> save_to(const std::filesystem::path& path) const;

  friend bool operator==(const AccountStore&, const AccountStore&) = default;
};

// The compact JSON form of a store: keys in record order, "owner" only when
// present, "active" members in byte order.
std::string account_store_json(const AccountStore& store);
nlohmann::ordered_json account_json(const Account& account);

} // namespace accounts
