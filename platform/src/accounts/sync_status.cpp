/*
 * Keeps the last known sync state of each account in a JSON file next to the account store, keyed
 * by account id. Reading parses the text, checks each record against the known members and fills a
 * map; writing turns the map back into JSON. Both directions go through store_file, so a file that
 * could not be read gives an empty store that refuses to be saved. Changes in memory reach the
 * disk only through save or save_to.
 */
#include <accounts/sync_status.hpp>

#include <accounts/accounts_store.hpp>
#include <accounts/config_root.hpp>
#include <logging/log.hpp>

#include "store_file.hpp"
#include "struct_members.hpp"

#include <array>
#include <utility>

namespace accounts {

std::filesystem::path sync_status_path_in(const std::filesystem::path& root) {
  return accounts_dir_in(root) / "sync-status.json";
}

} // namespace accounts

namespace accounts::status {
namespace {

using Json = nlohmann::ordered_json;

// The position of a name is the numeric value of its enumerator, since both conversions cast
// between the two. The order here must follow the enum, and the names are what stored files
// contain.
constexpr std::array<std::string_view, 6> health_names = {
    "never", "syncing", "healthy", "offline", "needs_authentication", "error"};

// Null means no time. Fractions are refused, and so is an unsigned number above the signed 64-bit
// maximum: 9223372036854775808 would otherwise wrap to a negative time. Negative numbers are
// accepted.
std::expected<std::optional<std::int64_t>, std::string> optional_seconds(const Json& value, std::string_view name) {
  if (value.is_null()) {
    return std::optional<std::int64_t>{};
  }
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
    return std::unexpected("invalid value for \"" + std::string(name) + "\": expected i64");
  }
  return std::optional<std::int64_t>(value.get<std::int64_t>());
}

// A member with an unknown name falls through to success and is dropped, so a file with extra
// members still loads.
std::expected<void, std::string> apply_member(AccountSyncStatus& status, std::string_view name, const Json& value) {
  if (name == "health") {
    // A value that is not a string takes the same path as an unknown name, so both give one error.
    auto health = value.is_string() ? health_from_name(value.get<std::string>()) : std::nullopt;
    if (!health) {
      return std::unexpected(std::string("invalid value for \"health\": expected one of the sync health names"));
    }
    status.health = *health;
  } else if (name == "last_attempt_unix" || name == "last_success_unix") {
    auto seconds = optional_seconds(value, name);
    if (!seconds) {
      return std::unexpected(seconds.error());
    }
    (name == "last_attempt_unix" ? status.last_attempt_unix : status.last_success_unix) = *seconds;
  } else if (name == "message") {
    if (value.is_null()) {
      status.message.reset();
    } else if (value.is_string()) {
      status.message = value.get<std::string>();
    } else {
      return std::unexpected(std::string("invalid type for \"message\": expected a string"));
    }
  }
  return {};
}

// This is the order of the array form: ["healthy", 100, 90] sets the health, an attempt at 100 and
// a success at 90. Moving a name would change what stored arrays mean.
constexpr std::array<std::string_view, 4> status_members = {
    "health", "last_attempt_unix", "last_success_unix", "message"};

// Health is the one required member; the others keep the values a new status starts with.
std::expected<AccountSyncStatus, std::string> parse_status(const Json& value) {
  AccountSyncStatus status;
  bool has_health = false;
  auto take = [&](std::string_view name, const Json& member) {
    has_health = has_health || name == "health";
    return apply_member(status, name, member);
  };
  if (auto taken = store_file::take_members(value, status_members, "AccountSyncStatus", take); !taken) {
    return std::unexpected(taken.error());
  }
  if (!has_health) {
    return std::unexpected(std::string("missing field `health`"));
  }
  return status;
}

template <typename T> Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

} // namespace

// The bounds-checked access throws for an enumerator that has no name in the table, instead of
// reading past its end.
std::string_view health_name(AccountSyncHealth health) {
  return health_names.at(static_cast<std::size_t>(health));
}

// The match is exact, including case; an unknown name gives none, which apply_member turns into an
// error.
std::optional<AccountSyncHealth> health_from_name(std::string_view name) {
  for (std::size_t i = 0; i < health_names.size(); ++i) {
    if (health_names[i] == name) {
      return static_cast<AccountSyncHealth>(i);
    }
  }
  return std::nullopt;
}

std::expected<AccountSyncStatusStore, std::string> AccountSyncStatusStore::read(std::string_view text) {
  auto parsed = store_file::parse(text);
  if (!parsed) {
    return std::unexpected(std::move(parsed.error()));
  }
  const Json& root = *parsed;
  if (!root.is_object()) {
    return std::unexpected(std::string("invalid type: expected struct AccountSyncStatusStore"));
  }
  AccountSyncStatusStore store;
  auto statuses = root.find("statuses");
  // An object without "statuses" is a valid empty store, while a "statuses" of the wrong type is
  // an error.
  if (statuses == root.end()) {
    return store;
  }
  if (!statuses->is_object()) {
    return std::unexpected(std::string("invalid type for \"statuses\": expected a map"));
  }
  for (const auto& [id, value] : statuses->items()) {
    auto status = parse_status(value);
    if (!status) {
      // One bad record fails the whole read, so load_at returns an empty store with the error
      // rather than a partial one.
      return std::unexpected(status.error());
    }
    store.statuses[id] = std::move(*status);
  }
  return store;
}

// Absent times and messages are written as null, which the reader takes back as none, so the four
// members are there in each record.
Json sync_status_json(const AccountSyncStatus& status) {
  Json out = Json::object();
  out["health"] = health_name(status.health);
  out["last_attempt_unix"] = optional_json(status.last_attempt_unix);
  out["last_success_unix"] = optional_json(status.last_success_unix);
  out["message"] = optional_json(status.message);
  return out;
}

std::string sync_status_store_json(const AccountSyncStatusStore& store) {
  Json statuses = Json::object();
  for (const auto& [id, status] : store.statuses) {
    statuses[id] = sync_status_json(status);
  }
  Json out = Json::object();
  out["statuses"] = std::move(statuses);
  // Invalid UTF-8, for instance in a message, is replaced instead of making the dump throw.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Without a config root this gives an empty store and reads nothing.
AccountSyncStatusStore AccountSyncStatusStore::load() {
  auto root = config_root();
  if (!root) {
    return AccountSyncStatusStore{};
  }
  return load_at(sync_status_path_in(*root));
}

AccountSyncStatusStore AccountSyncStatusStore::load_at(const std::filesystem::path& path) {
  return store_file::load_or_default(
      path, AccountSyncStatusStore::read, "accounts::status", "could not read the account sync statuses");
}

// Null when the account has no recorded status. The pointer leads into the map, so it must not be
// used after that entry is removed.
const AccountSyncStatus* AccountSyncStatusStore::get(std::string_view id) const {
  auto found = statuses.find(id);
  return found == statuses.end() ? nullptr : &found->second;
}

// Returns whether there was an entry; an unknown id changes nothing.
bool AccountSyncStatusStore::remove(std::string_view id) {
  auto found = statuses.find(id);
  if (found == statuses.end()) {
    return false;
  }
  statuses.erase(found);
  return true;
}

std::expected<void, std::string> AccountSyncStatusStore::save() const {
  auto root = config_root();
  if (!root) {
    return std::unexpected(std::string("no config dir"));
  }
  return save_to(sync_status_path_in(*root));
}

// Passing load_error lets store_file refuse the write after a failed load, whatever the path.
// "status.save" is the operation name under which a simulated device can make this fail.
std::expected<void, std::string> AccountSyncStatusStore::save_to(const std::filesystem::path& path) const {
  return store_file::save(path, sync_status_store_json(*this), load_error, "status.save");
}

} // namespace accounts::status
