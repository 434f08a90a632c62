#pragma once
// The records through which the program sees external accounts: the four
// account kinds, the per-kind configurations kept inside an account, and the
// typed per-kind lists that the External Accounts page shows.
//
// Records are read strictly: unknown keys are skipped, a key given twice, a
// value of the wrong type or out of range fails, and an array holding the
// values in order is accepted in place of the object. They are written as
// compact JSON with keys in record order.

#include "json/reader.hpp"

#include <accounts/accounts_store.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class AccountKind : std::uint8_t { mail = 0, caldav = 1, webdav = 2, nextcloud = 3 };

inline constexpr std::array<AccountKind, 4> account_kinds = {
    AccountKind::mail, AccountKind::caldav, AccountKind::webdav, AccountKind::nextcloud};

// "mail", "caldav", "webdav", "nextcloud": used in control ids and operations.
std::string_view account_kind_id(AccountKind kind);
// "Email", "Calendar (CalDAV)", "Files (WebDAV)", "Nextcloud".
std::string_view account_kind_label(AccountKind kind);
// The type id the store keeps: as the kind id, except "email" for mail.
std::string_view account_kind_type_id(AccountKind kind);
std::optional<AccountKind> account_kind_from_id(std::string_view kind_id);
std::optional<AccountKind> account_kind_from_type_id(std::string_view type_id);

// Mail server settings.
struct AccountConfig {
  std::string display_name;
  std::string email;
  std::string imap_host;
  std::uint16_t imap_port = 0;
  bool imap_tls = true;
  std::string smtp_host;
  std::uint16_t smtp_port = 0;
  bool smtp_tls = true;
  std::string username;

  friend bool operator==(const AccountConfig&, const AccountConfig&) = default;
};

// A WebDAV file account, and the shape of every CalDAV and WebDAV list entry.
struct DavAccount {
  std::string id;
  std::string label;
  std::string base_url;
  std::string username;
  bool enabled = true;
  std::uint8_t tint = 0;

  friend bool operator==(const DavAccount&, const DavAccount&) = default;
};

struct NextcloudAccount {
  std::string id;
  std::string label;
  std::string server_url;
  std::string username;
  bool use_files = true;
  bool use_calendar = true;
  bool use_mail = true;
  bool enabled = true;
  std::uint8_t tint = 0;

  friend bool operator==(const NextcloudAccount&, const NextcloudAccount&) = default;
};

// The legacy stores of file and Nextcloud accounts, imported once.
struct DavStore {
  std::uint32_t version = 0;
  std::vector<DavAccount> accounts;
};
struct NextcloudStore {
  std::uint32_t version = 0;
  std::vector<NextcloudAccount> accounts;
};

// Decoding from a document's text; errors keep their line and column.
json::Read<AccountConfig> read_account_config(std::string_view text);
json::Read<DavAccount> read_dav_account(std::string_view text);
json::Read<NextcloudAccount> read_nextcloud_account(std::string_view text);
json::Read<accounts::Account> read_account(std::string_view text);
json::Read<DavStore> read_dav_store(std::string_view text);
json::Read<NextcloudStore> read_nextcloud_store(std::string_view text);

// Decoding from a JSON value; the error's display text on failure.
std::expected<AccountConfig, std::string> account_config_from_value(const nlohmann::ordered_json& value);
std::expected<DavAccount, std::string> dav_account_from_value(const nlohmann::ordered_json& value);
std::expected<NextcloudAccount, std::string> nextcloud_account_from_value(const nlohmann::ordered_json& value);

// The records as JSON objects, keys in record order.
nlohmann::ordered_json account_config_json(const AccountConfig& config);
nlohmann::ordered_json dav_account_json(const DavAccount& account);
nlohmann::ordered_json nextcloud_account_json(const NextcloudAccount& account);
// An account as compact JSON; "owner" only when it has one.
std::string account_text(const accounts::Account& account);

// The account's config decoded; none when it does not decode.
std::optional<DavAccount> dav_account_from_account(const accounts::Account& account);
std::optional<NextcloudAccount> nextcloud_account_from_account(const accounts::Account& account);
// Makes the record the account's config.
void dav_account_to_config(accounts::Account& account, const DavAccount& dav);
void nextcloud_account_to_config(accounts::Account& account, const NextcloudAccount& nextcloud);

// An enabled account with no name, no config, tint 0 and no owner.
accounts::Account new_account(std::string id, std::string type_id);

struct MailAccountView {
  std::string id;
  AccountConfig config;
  std::uint8_t tint = 0;
  // The account's own display name, which titles its node in the tree.
  std::string display_name;

  friend bool operator==(const MailAccountView&, const MailAccountView&) = default;
};

// Typed views of one account. The DAV and Nextcloud views take id, label,
// enabled flag and tint from the account, whatever its config says.
std::optional<MailAccountView> mail_account_view(const accounts::Account& account);
std::optional<DavAccount> dav_account_view(const accounts::Account& account);
std::optional<NextcloudAccount> nextcloud_account_view(const accounts::Account& account);
// Never fails: the "server_url" and "username" strings of the config, else empty.
DavAccount caldav_account_view(const accounts::Account& account);

struct AccountLists {
  std::vector<MailAccountView> mail;
  // Index into `mail` of the active mail account; 0 when none is named or found.
  std::size_t active_mail = 0;
  std::vector<DavAccount> caldav;
  std::vector<DavAccount> webdav;
  std::vector<NextcloudAccount> nextcloud;

  friend bool operator==(const AccountLists&, const AccountLists&) = default;
};

// The per-kind lists in store order; accounts whose config does not decode
// are left out of their list (and stay in the store).
AccountLists account_lists_from_store(const accounts::AccountStore& store);
bool account_lists_empty(const AccountLists& lists);

// Shallow merge: each member of an object patch replaces the member of the
// same name where it stands or is appended; a patch that is not an object
// changes nothing, a target that is not one becomes an empty object first.
void merge_json_object(nlohmann::ordered_json& target, const nlohmann::ordered_json& patch);

// A server URL for display: leading "https://" and "http://" prefixes and
// trailing slashes removed.
std::string strip_url_scheme(std::string_view url);

} // namespace settings
