/*
 * Keeps the accounts and the active account of each type in one JSON file under the config root.
 * Loading finds the path, lets store_file read the text and passes it to AccountStore::read, which
 * checks it member by member; saving turns the store back into JSON and hands it to store_file.
 * Changes such as upsert and remove touch memory only and reach the disk when save or save_to is
 * called. A store whose file could not be read or parsed comes back empty with load_error set, and
 * saving it is refused.
 */
#include <accounts/accounts_store.hpp>

#include <accounts/config_root.hpp>
#include <logging/log.hpp>

#include "store_file.hpp"
#include "struct_members.hpp"

#include <array>
#include <utility>

namespace accounts {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view log_module = "accounts::store";

std::expected<std::string, std::string> text_member(const Json& value, std::string_view name) {
  if (!value.is_string()) {
    return std::unexpected("invalid type for \"" + std::string(name) + "\": expected a string");
  }
  return value.get<std::string>();
}

// Applies one member of an account; members the record does not name are ignored.
std::expected<void, std::string> apply_member(Account& account, std::string_view name, const Json& value) {
  // The three text members share one check, and the name then selects the field that receives the
  // text.
  if (name == "id" || name == "type_id" || name == "display_name") {
    auto text = text_member(value, name);
    if (!text) {
      return std::unexpected(text.error());
    }
    (name == "id" ? account.id : name == "type_id" ? account.type_id : account.display_name) = std::move(*text);
  } else if (name == "config") {
    // Any JSON value is accepted, null included, and kept without a look at its content.
    account.config = value;
  } else if (name == "enabled") {
    if (!value.is_boolean()) {
      return std::unexpected("invalid type for \"enabled\": expected a boolean");
    }
    account.enabled = value.get<bool>();
  } else if (name == "tint") {
    // The range is checked before narrowing, so 256 is an error instead of becoming 0. An unsigned
    // number too large for 64 signed bits turns negative in the conversion and fails the first
    // bound. A fraction such as 7.0 is not an integer and is refused.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255) {
      return std::unexpected("invalid value for \"tint\": expected an integer from 0 to 255");
    }
    account.tint = static_cast<std::uint8_t>(value.get<std::int64_t>());
  } else if (name == "owner") {
    // Null clears the owner, a string sets it, and another type is an error.
    if (value.is_null()) {
      account.owner.reset();
    } else if (auto text = text_member(value, name)) {
      account.owner = std::move(*text);
    } else {
      return std::unexpected(text.error());
    }
  }
  return {};
}

// The order gives meaning to records stored as arrays: ["a1", "mail"] sets id and type_id. Moving
// a name would make such records load into the wrong fields, so a new member belongs at the end.
constexpr std::array<std::string_view, 7> account_members = {
    "id", "type_id", "display_name", "config", "enabled", "tint", "owner"};

// Only id and type_id must be present; members that are absent keep the values a new Account
// starts with. The flags record that a member was there, not that it holds text, so an empty id
// passes.
std::expected<Account, std::string> parse_account(const Json& value) {
  Account account;
  bool has_id = false;
  bool has_type = false;
  auto take = [&](std::string_view name, const Json& member) -> std::expected<void, std::string> {
    has_id = has_id || name == "id";
    has_type = has_type || name == "type_id";
    return apply_member(account, name, member);
  };
  if (auto taken = store_file::take_members(value, account_members, "Account", take); !taken) {
    return std::unexpected(taken.error());
  }
  if (!has_id) {
    return std::unexpected(std::string("missing field `id`"));
  }
  if (!has_type) {
    return std::unexpected(std::string("missing field `type_id`"));
  }
  return account;
}

// One bad entry fails the whole store, so a partly read store is never returned. A missing
// "accounts" or "active" simply leaves that part empty.
std::expected<AccountStore, std::string> parse_store_value(const Json& root) {
  if (!root.is_object()) {
    return std::unexpected(std::string("invalid type: expected struct AccountStore"));
  }
  AccountStore store;
  if (auto list = root.find("accounts"); list != root.end()) {
    if (!list->is_array()) {
      return std::unexpected(std::string("invalid type for \"accounts\": expected a sequence"));
    }
    for (const auto& entry : *list) {
      auto account = parse_account(entry);
      if (!account) {
        return std::unexpected(account.error());
      }
      store.accounts.push_back(std::move(*account));
    }
  }
  if (auto active = root.find("active"); active != root.end()) {
    if (!active->is_object()) {
      return std::unexpected(std::string("invalid type for \"active\": expected a map"));
    }
    // The ids are not compared with the accounts read above, so an active id may name an account
    // that get does not find.
    for (const auto& [type_id, id] : active->items()) {
      if (!id.is_string()) {
        return std::unexpected("invalid type for the active account of \"" + type_id + "\": expected a string");
      }
      store.active[type_id] = id.get<std::string>();
    }
  }
  return store;
}

} // namespace

std::filesystem::path accounts_dir_in(const std::filesystem::path& root) {
  return root / "accounts";
}

std::filesystem::path account_store_path_in(const std::filesystem::path& root) {
  return accounts_dir_in(root) / "accounts.json";
}

// The vault is a sibling of the accounts folder, not a part of it.
std::filesystem::path vault_dir_in(const std::filesystem::path& root) {
  return root / "vault";
}

// Members are written in the order of account_members, which the ordered JSON type keeps. The
// owner is left out when there is none, while the others are written each time.
Json account_json(const Account& account) {
  Json out = Json::object();
  out["id"] = account.id;
  out["type_id"] = account.type_id;
  out["display_name"] = account.display_name;
  out["config"] = account.config;
  out["enabled"] = account.enabled;
  out["tint"] = account.tint;
  if (account.owner) {
    out["owner"] = *account.owner;
  }
  return out;
}

std::string account_store_json(const AccountStore& store) {
  Json out = Json::object();
  out["accounts"] = Json::array();
  for (const auto& account : store.accounts) {
    out["accounts"].push_back(account_json(account));
  }
  out["active"] = Json::object();
  for (const auto& [type_id, id] : store.active) {
    out["active"][type_id] = id;
  }
  // Compact output on one line. The replace handler puts a replacement character where a text
  // holds invalid UTF-8; the default handler would throw.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<AccountStore, std::string> AccountStore::read(std::string_view text) {
  auto root = store_file::parse(text);
  if (!root) {
    return std::unexpected(std::move(root.error()));
  }
  return parse_store_value(*root);
}

// Without a config root the result is an empty store with no attempt to read. A later save reports
// "no config dir" unless a root can be found by then.
AccountStore AccountStore::load() {
  auto root = config_root();
  if (!root) {
    return AccountStore{};
  }
  return load_at(account_store_path_in(*root));
}

AccountStore AccountStore::load_at(const std::filesystem::path& path) {
  return store_file::load_or_default(path, AccountStore::read, log_module, "could not read the account store");
}

// The pointer leads into the accounts vector, so an upsert or a remove can invalidate it. Null
// when no account has the id.
const Account* AccountStore::get(std::string_view id) const {
  for (const auto& account : accounts) {
    if (account.id == id) {
      return &account;
    }
  }
  return nullptr;
}

// Matches by id alone. A known account is replaced in place and keeps its position in the list; a
// new one goes to the end.
void AccountStore::upsert(Account account) {
  for (auto& existing : accounts) {
    if (existing.id == account.id) {
      existing = std::move(account);
      return;
    }
  }
  accounts.push_back(std::move(account));
}

// Erases each account with the id and returns whether there was one. The active map is left as it
// is.
bool AccountStore::remove(std::string_view id) {
  return std::erase_if(accounts, [&](const Account& account) { return account.id == id; }) > 0;
}

// Returns copies in stored order, so the result stays valid when the store changes.
std::vector<Account> AccountStore::list(std::string_view type_id) const {
  std::vector<Account> out;
  for (const auto& account : accounts) {
    if (account.type_id == type_id) {
      out.push_back(account);
    }
  }
  return out;
}

std::optional<std::string> AccountStore::active_id(std::string_view type_id) const {
  if (auto found = active.find(type_id); found != active.end()) {
    return found->second;
  }
  return std::nullopt;
}

std::expected<void, std::string> AccountStore::save() const {
  auto root = config_root();
  if (!root) {
    return std::unexpected(std::string("no config dir"));
  }
  return save_to(account_store_path_in(*root));
}

// Refused whenever load_error is set, even for a path other than the one the store was loaded
// from.
std::expected<void, std::string> AccountStore::save_to(const std::filesystem::path& path) const {
  return store_file::save(path, account_store_json(*this), load_error, "store.save");
}

} // namespace accounts
