/*
 * Brings the account store to a consistent state and returns it as typed lists. An interrupted
 * change is rolled back first, then the store is loaded, and accounts from two older JSON files
 * are merged in unless a marker file says that was done. Each older file goes from path to text to
 * decoded record, and a failure on the way yields an empty store. Failures of recovery, saving or
 * marking are logged and do not stop the lists from being returned.
 */
#include "accounts/account_startup.hpp"

#include "accounts/account_mutation_journal.hpp"

#include <accounts/config_root.hpp>
#include <atomic_file/atomic_file.hpp>
#include <logging/log.hpp>
#include <settings_store/config_root.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <system_error>

namespace settings {
namespace {

void warn(std::string_view message, const std::string& error) {
  logging::warn_target("kavo::settings", "settings::accounts", message, {{"error", error}});
}

std::optional<std::string> read_text(const std::optional<std::filesystem::path>& path) {
  if (!path) {
    return std::nullopt;
  }
  auto text = stored_file::read(*path);
  if (!text) {
    return std::nullopt;
  }
  return std::move(*text);
}

template <class Store>
std::optional<Store> parse_store(std::string_view text, json::Read<Store> (*read)(std::string_view)) {
  // Depth is checked on the raw text, before the reader sees it. Both refusals give none, so the
  // reader's line and column are dropped here.
  if (text_forms::json_nests_too_deep(text)) {
    return std::nullopt;
  }
  auto store = read(text);
  if (!store) {
    return std::nullopt;
  }
  return std::move(*store);
}

// Writes the marker, making its folder first; the error of either step.
atomic_file::Result mark_import_done(const std::filesystem::path& marker) {
  std::error_code ec;
  std::filesystem::create_directories(marker.parent_path(), ec);
  // The error code decides, not the return value: create_directories also returns false when the
  // folder already exists.
  if (ec) {
    return std::unexpected(ec.message());
  }
  return atomic_file::write(marker, legacy_import_marker_text);
}

// Adds each legacy account whose id the store lacks, its whole record as
// its config.
template <class Legacy>
void add_missing(accounts::AccountStore& store,
                 const std::vector<Legacy>& legacy_accounts,
                 AccountKind kind,
                 void (*to_config)(accounts::Account&, const Legacy&)) {
  for (const auto& legacy : legacy_accounts) {
    // An account already in the store wins over its legacy copy, so repeating an import does not
    // overwrite later edits.
    if (store.get(legacy.id) != nullptr) {
      continue;
    }
    auto account = new_account(legacy.id, std::string(account_kind_type_id(kind)));
    // These fields are set on the account itself because the typed views take label, enabled flag
    // and tint from there and ignore the copies in the config.
    account.display_name = legacy.label;
    account.enabled = legacy.enabled;
    account.tint = legacy.tint;
    to_config(account, legacy);
    store.upsert(std::move(account));
  }
}

// Whether something stands at the path, readable or not.
bool present(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present. So does a path
  // whose lookup fails for a reason other than absence.
  return path && std::filesystem::symlink_status(*path, ec).type() != std::filesystem::file_type::not_found;
}

void import_legacy_accounts(accounts::AccountStore& store, const std::filesystem::path& marker) {
  // Without a legacy file there is nothing to import, and nothing to mark:
  // opening the page writes nothing.
  if (!present(legacy_dav_store_path()) && !present(legacy_nextcloud_store_path())) {
    return;
  }
  const auto dav = load_legacy_dav_store(legacy_dav_store_path());
  const auto nextcloud = load_legacy_nextcloud_store(legacy_nextcloud_store_path());
  // The store is saved only when it gained an account, but the marker is written either way.
  // Saving comes first: if the process ends in between, the next start finds the ids present and
  // only has the marker left to write.
  if (upsert_legacy_account(store, dav, nextcloud)) {
    if (auto saved = store.save(); !saved) {
      // No marker: the next start imports again.
      warn(import_save_failed_warning, saved.error());
      return;
    }
  }
  if (auto marked = mark_import_done(marker); !marked) {
    warn(import_mark_failed_warning, marked.error());
  }
}

} // namespace

bool account_recovery_due() {
  auto journal = account_mutation_journal_path();
  if (!journal) {
    return false;
  }
  std::error_code ec;
  const bool present = std::filesystem::symlink_status(*journal, ec).type() != std::filesystem::file_type::not_found;
  // A leftover temporary file is enough to make recovery due, even with no journal beside it.
  return present || !atomic_file::temporaries_of(*journal).empty();
}

void recover_accounts_at_start() {
  auto journal = account_mutation_journal_path();
  if (!journal) {
    return;
  }
  atomic_file::remove_stale_temporaries(*journal);
  if (auto recovered = recover_account_mutation(); !recovered) {
    warn(recovery_failed_warning, recovered.error());
  }
}

AccountLists load_account_store_at_startup() {
  const auto root = accounts::config_root();
  if (root) {
    // Recovery must precede the load below, or the store in memory would be the state before the
    // rollback and an import would save it back.
    if (auto recovered = recover_account_mutation(); !recovered) {
      warn(recovery_failed_warning, recovered.error());
    }
  }
  auto store = accounts::AccountStore::load();
  if (root) {
    const auto marker = accounts::accounts_dir_in(*root) / legacy_import_marker_name;
    std::error_code ec;
    auto status = std::filesystem::status(marker, ec);
    // A marker that cannot be examined counts as missing. Once it exists, a legacy account the
    // user has removed is not imported again.
    if (ec || status.type() == std::filesystem::file_type::not_found) {
      import_legacy_accounts(store, marker);
    }
  }
  return account_lists_from_store(store);
}

bool upsert_legacy_account(accounts::AccountStore& store, const DavStore& dav, const NextcloudStore& nextcloud) {
  const auto before = store.accounts.size();
  // File accounts first: a Nextcloud account with the id of one is skipped.
  add_missing(store, dav.accounts, AccountKind::webdav, dav_account_to_config);
  add_missing(store, nextcloud.accounts, AccountKind::nextcloud, nextcloud_account_to_config);
  // Growth is a sufficient test because existing ids are skipped. With "a" stored, file accounts
  // "a" and "b" and Nextcloud accounts "b" and "c", the size goes from 1 to 3: "b" enters as
  // WebDAV, "c" as Nextcloud, and the result is true.
  return store.accounts.size() != before;
}

std::optional<std::filesystem::path> legacy_dav_store_path() {
  auto root = settings_store::config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / "files" / "accounts.json";
}

std::optional<std::filesystem::path> legacy_nextcloud_store_path() {
  auto root = settings_store::config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / "nextcloud" / "accounts.json";
}

std::optional<DavStore> parse_legacy_dav_store(std::string_view text) {
  return parse_store<DavStore>(text, read_dav_store);
}

std::optional<NextcloudStore> parse_legacy_nextcloud_store(std::string_view text) {
  return parse_store<NextcloudStore>(text, read_nextcloud_store);
}

DavStore load_legacy_dav_store(const std::optional<std::filesystem::path>& path) {
  auto text = read_text(path);
  auto store = text ? parse_legacy_dav_store(*text) : std::nullopt;
  return store ? std::move(*store) : DavStore{};
}

NextcloudStore load_legacy_nextcloud_store(const std::optional<std::filesystem::path>& path) {
  auto text = read_text(path);
  auto store = text ? parse_legacy_nextcloud_store(*text) : std::nullopt;
  return store ? std::move(*store) : NextcloudStore{};
}

} // namespace settings
