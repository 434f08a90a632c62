/*
 * Converts account records between JSON text, JSON values and structs. Each reader binds a table
 * of fields to a local record and lets the shared record reader fill it; a value that is already
 * parsed is turned back into text first, so both forms meet the same field rules. The view
 * functions combine a generic account's own members with the data in its config, and
 * account_lists_from_store applies them to the store kind by kind. No state is kept between calls.
 */
#include "accounts/account_records.hpp"

#include "json/float_format.hpp"
#include "json/record_reader.hpp"
#include "json/writer.hpp"

#include <utility>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
using json::Read;
using json::Reader;

// Ties a kind to its two identifiers and its label. The id and the type id differ only for mail
// ("mail" against "email"), so code that mixes them up still works for the other three kinds and
// fails for mail alone.
struct KindRow {
  AccountKind kind;
  std::string_view id;
  std::string_view label;
  std::string_view type_id;
};

constexpr std::array<KindRow, 4> kind_rows = {{
    {AccountKind::mail, "mail", "Email", "email"},
    {AccountKind::caldav, "caldav", "Calendar (CalDAV)", "caldav"},
    {AccountKind::webdav, "webdav", "Files (WebDAV)", "webdav"},
    {AccountKind::nextcloud, "nextcloud", "Nextcloud", "nextcloud"},
}};

// The enum's value is used as the row index, so the rows must stand in the order of the
// AccountKind values. A value beyond the last row makes at() throw std::out_of_range.
const KindRow& row_of(AccountKind kind) {
  return kind_rows.at(static_cast<std::size_t>(kind));
}

using json::Field;
using json::flag_field;
using json::into;
using json::Presence;
using json::text_field;

// A record without a tint is accepted, whereas port_field below makes its member required.
Field tint_field(std::uint8_t& target) {
  return {"tint", Presence::defaulted, into(target, &Reader::read_u8)};
}
Field port_field(std::string_view name, std::uint16_t& target) {
  return {name, Presence::required, into(target, &Reader::read_u16)};
}

// Writes compact JSON by recursion, with the members in the order the ordered_json holds them, for
// example {"b":[1,true],"a":null}. The number cases follow the stored type, so an unsigned value
// above the signed 64-bit maximum is not forced through a signed one.
void append_value(std::string& out, const Json& value) {
  switch (value.type()) {
  case Json::value_t::object: {
    out += '{';
    bool first = true;
    for (const auto& [name, member] : value.items()) {
      out += first ? "" : ",";
      first = false;
      json::append_string(out, name);
      out += ':';
      append_value(out, member);
    }
    out += '}';
    return;
  }
  case Json::value_t::array: {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += i == 0 ? "" : ",";
      append_value(out, value[i]);
    }
    out += ']';
    return;
  }
  case Json::value_t::string:
    json::append_string(out, value.get_ref<const std::string&>());
    return;
  case Json::value_t::boolean:
    json::append_bool(out, value.get<bool>());
    return;
  case Json::value_t::number_unsigned:
    json::append_u64(out, value.get<std::uint64_t>());
    return;
  case Json::value_t::number_integer:
    json::append_i64(out, value.get<std::int64_t>());
    return;
  case Json::value_t::number_float:
    json::append_f64(out, value.get<double>());
    return;
  // Null ends up here, and so would a binary or discarded value, which has no JSON form of its
  // own.
  default:
    out += "null";
    return;
  }
}

std::string value_text(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

// Writes the value out and runs the text reader over it, so a value from memory is held to the
// same required members and ranges as stored text. The reader's error is reduced to its display
// text.
template <class T> std::expected<T, std::string> from_value(const Json& value, Read<T> (*read)(std::string_view)) {
  auto record = read(value_text(value));
  if (!record) {
    return std::unexpected(record.error().display());
  }
  return std::move(*record);
}

} // namespace

std::string_view account_kind_id(AccountKind kind) {
  return row_of(kind).id;
}

std::string_view account_kind_label(AccountKind kind) {
  return row_of(kind).label;
}

std::string_view account_kind_type_id(AccountKind kind) {
  return row_of(kind).type_id;
}

std::optional<AccountKind> account_kind_from_id(std::string_view kind_id) {
  // The comparison is exact, case included. "email" finds nothing here, since it is mail's type
  // id; account_kind_from_type_id is the one that maps it.
  for (const auto& row : kind_rows) {
    if (row.id == kind_id) {
      return row.kind;
    }
  }
  return std::nullopt;
}

std::optional<AccountKind> account_kind_from_type_id(std::string_view type_id) {
  for (const auto& row : kind_rows) {
    if (row.type_id == type_id) {
      return row.kind;
    }
  }
  return std::nullopt;
}

Read<AccountConfig> read_account_config(std::string_view text) {
  AccountConfig config;
  // The fields refer to members of config, which must therefore stay where it is until the read is
  // over. On an error the partly filled config is dropped and only the error is returned.
  const std::array<Field, 9> fields = {{
      text_field("display_name", config.display_name),
      text_field("email", config.email),
      text_field("imap_host", config.imap_host),
      port_field("imap_port", config.imap_port),
      flag_field("imap_tls", config.imap_tls, Presence::required),
      text_field("smtp_host", config.smtp_host),
      port_field("smtp_port", config.smtp_port),
      flag_field("smtp_tls", config.smtp_tls, Presence::required),
      text_field("username", config.username),
  }};
  if (auto read = json::read_record_text(text, fields, "struct AccountConfig"); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return config;
}

namespace {

constexpr std::string_view dav_account_name = "struct DavAccount";
constexpr std::string_view nextcloud_account_name = "struct NextcloudAccount";

// Used for a single record and for the entries of a legacy store, so both accept the same members.
// The returned fields refer into dav and must not outlive it.
std::array<Field, 6> dav_fields(DavAccount& dav) {
  return {{
      text_field("id", dav.id),
      text_field("label", dav.label),
      text_field("base_url", dav.base_url),
      text_field("username", dav.username),
      flag_field("enabled", dav.enabled, Presence::defaulted),
      tint_field(dav.tint),
  }};
}

std::array<Field, 9> nextcloud_fields(NextcloudAccount& cloud) {
  return {{
      text_field("id", cloud.id),
      text_field("label", cloud.label),
      text_field("server_url", cloud.server_url),
      text_field("username", cloud.username),
      flag_field("use_files", cloud.use_files, Presence::defaulted),
      flag_field("use_calendar", cloud.use_calendar, Presence::defaulted),
      flag_field("use_mail", cloud.use_mail, Presence::defaulted),
      flag_field("enabled", cloud.enabled, Presence::defaulted),
      tint_field(cloud.tint),
  }};
}

// A legacy store: {"version", "accounts"}, the accounts required.
template <class Store, class Entry, class Fields>
Read<Store>
read_legacy_store(std::string_view text, Fields fields_of, std::string_view entry_name, std::string_view name) {
  Store store;
  auto read_entries = [&](Reader& reader) {
    return json::read_sequence(reader, [&](Reader& element) -> Read<void> {
      // Entry and fields are made anew for each element: the fields are bound to this one entry,
      // which is moved away afterwards, and a member missing from one element cannot pick up the
      // value of the element before.
      Entry entry;
      const auto fields = fields_of(entry);
      // An entry that cannot be read ends the sequence with its error instead of being skipped, so
      // the caller does not get a shortened list that looks complete.
      if (auto read = json::read_record(element, fields, entry_name); !read) {
        return read;
      }
      store.accounts.push_back(std::move(entry));
      return {};
    });
  };
  const std::array<Field, 2> fields = {{
      {"version", Presence::defaulted, into(store.version, &Reader::read_u32)},
      {"accounts", Presence::required, read_entries},
  }};
  if (auto read = json::read_record_text(text, fields, name); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return store;
}

} // namespace

Read<DavAccount> read_dav_account(std::string_view text) {
  DavAccount dav;
  if (auto read = json::read_record_text(text, dav_fields(dav), dav_account_name); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return dav;
}

Read<NextcloudAccount> read_nextcloud_account(std::string_view text) {
  NextcloudAccount cloud;
  if (auto read = json::read_record_text(text, nextcloud_fields(cloud), nextcloud_account_name); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return cloud;
}

Read<DavStore> read_dav_store(std::string_view text) {
  return read_legacy_store<DavStore, DavAccount>(text, dav_fields, dav_account_name, "struct DavStore");
}

Read<NextcloudStore> read_nextcloud_store(std::string_view text) {
  return read_legacy_store<NextcloudStore, NextcloudAccount>(
      text, nextcloud_fields, nextcloud_account_name, "struct NextcloudStore");
}

Read<accounts::Account> read_account(std::string_view text) {
  accounts::Account account;
  // The config is kept as whatever JSON value it is, with no check of its shape. That check comes
  // later, when account_config_from_value or one of its siblings reads it for a certain kind.
  auto read_config = [&account](Reader& reader) -> Read<void> {
    auto raw = reader.raw_value();
    if (!raw) {
      return std::unexpected(std::move(raw.error()));
    }
    try {
      // Json::parse throws on text it rejects, while the readers here report through Read, so the
      // exception is caught and turned into a reader error.
      account.config = Json::parse(*raw);
    } catch (const std::exception& e) {
      return std::unexpected(json::custom_error(e.what()));
    }
    return {};
  };
  const std::array<Field, 7> fields = {{
      text_field("id", account.id),
      text_field("type_id", account.type_id),
      text_field("display_name", account.display_name, Presence::defaulted),
      {"config", Presence::defaulted, read_config},
      flag_field("enabled", account.enabled, Presence::defaulted),
      tint_field(account.tint),
      {"owner", Presence::defaulted, json::optional_into(account.owner, &Reader::read_string)},
  }};
  if (auto read = json::read_record_text(text, fields, "struct Account"); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return account;
}

std::expected<AccountConfig, std::string> account_config_from_value(const Json& value) {
  return from_value<AccountConfig>(value, read_account_config);
}

std::expected<DavAccount, std::string> dav_account_from_value(const Json& value) {
  return from_value<DavAccount>(value, read_dav_account);
}

std::expected<NextcloudAccount, std::string> nextcloud_account_from_value(const Json& value) {
  return from_value<NextcloudAccount>(value, read_nextcloud_account);
}

Json account_config_json(const AccountConfig& config) {
  // The library takes a brace list of pairs that each begin with a string as an object. The names
  // must match those in read_account_config, or a config written here could not be read back.
  return Json{{"display_name", config.display_name},
              {"email", config.email},
              {"imap_host", config.imap_host},
              {"imap_port", config.imap_port},
              {"imap_tls", config.imap_tls},
              {"smtp_host", config.smtp_host},
              {"smtp_port", config.smtp_port},
              {"smtp_tls", config.smtp_tls},
              {"username", config.username}};
}

Json dav_account_json(const DavAccount& account) {
  // The names mirror dav_fields, so that dav_account_from_value can read the result.
  return Json{{"id", account.id},
              {"label", account.label},
              {"base_url", account.base_url},
              {"username", account.username},
              {"enabled", account.enabled},
              {"tint", account.tint}};
}

Json nextcloud_account_json(const NextcloudAccount& account) {
  // The id, label, enabled flag and tint are stored here too, although nextcloud_account_view
  // later replaces them with the account's own.
  return Json{{"id", account.id},
              {"label", account.label},
              {"server_url", account.server_url},
              {"username", account.username},
              {"use_files", account.use_files},
              {"use_calendar", account.use_calendar},
              {"use_mail", account.use_mail},
              {"enabled", account.enabled},
              {"tint", account.tint}};
}

std::string account_text(const accounts::Account& account) {
  Json value = Json{{"id", account.id},
                    {"type_id", account.type_id},
                    {"display_name", account.display_name},
                    {"config", account.config},
                    {"enabled", account.enabled},
                    {"tint", account.tint}};
  // Without an owner the member is left out rather than written as null; read_account takes it as
  // optional either way.
  if (account.owner) {
    value["owner"] = *account.owner;
  }
  return value_text(value);
}

std::optional<DavAccount> dav_account_from_account(const accounts::Account& account) {
  // The reason for a failure is dropped here: a config of another kind and a damaged one both come
  // back as none. Callers that need the text use dav_account_from_value.
  auto dav = dav_account_from_value(account.config);
  return dav ? std::optional(std::move(*dav)) : std::nullopt;
}

std::optional<NextcloudAccount> nextcloud_account_from_account(const accounts::Account& account) {
  auto cloud = nextcloud_account_from_value(account.config);
  return cloud ? std::optional(std::move(*cloud)) : std::nullopt;
}

void dav_account_to_config(accounts::Account& account, const DavAccount& dav) {
  account.config = dav_account_json(dav);
}

void nextcloud_account_to_config(accounts::Account& account, const NextcloudAccount& nextcloud) {
  account.config = nextcloud_account_json(nextcloud);
}

// Sets just the two identifiers; the other members keep what Account gives them, so the caller
// still has to supply the config and the display name.
accounts::Account new_account(std::string id, std::string type_id) {
  accounts::Account account;
  account.id = std::move(id);
  account.type_id = std::move(type_id);
  return account;
}

std::optional<MailAccountView> mail_account_view(const accounts::Account& account) {
  auto config = account_config_from_value(account.config);
  if (!config) {
    return std::nullopt;
  }
  // The config has a display_name of its own, which stays inside it. The account's display name is
  // carried beside it, and the two may differ.
  return MailAccountView{account.id, std::move(*config), account.tint, account.display_name};
}

std::optional<DavAccount> dav_account_view(const accounts::Account& account) {
  auto dav = dav_account_from_account(account);
  if (dav) {
    // The account's own members win over the copies in its config, because dav_account_to_config
    // rewrites the config without touching them. With the label "Old" in the config and the
    // display name "New", the view shows "New".
    dav->id = account.id;
    dav->label = account.display_name;
    dav->enabled = account.enabled;
    dav->tint = account.tint;
  }
  return dav;
}

std::optional<NextcloudAccount> nextcloud_account_view(const accounts::Account& account) {
  auto cloud = nextcloud_account_from_account(account);
  if (cloud) {
    // The same precedence as in dav_account_view; the server URL, the username and the three use
    // flags still come from the config.
    cloud->id = account.id;
    cloud->label = account.display_name;
    cloud->enabled = account.enabled;
    cloud->tint = account.tint;
  }
  return cloud;
}

// Unlike the other views this one does not fail on a config it cannot use: a member that is
// missing or not a string becomes an empty text, so the account still shows up in the list. The
// base URL is taken from the member "server_url", not "base_url".
DavAccount caldav_account_view(const accounts::Account& account) {
  auto member = [&account](std::string_view name) {
    if (!account.config.is_object()) {
      return std::string();
    }
    auto found = account.config.find(name);
    return found != account.config.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  return DavAccount{
      account.id, account.display_name, member("server_url"), member("username"), account.enabled, account.tint};
}

AccountLists account_lists_from_store(const accounts::AccountStore& store) {
  AccountLists lists;
  for (const auto& account : store.list(account_kind_type_id(AccountKind::mail))) {
    // A mail account whose config does not decode is left out, so positions in this list can
    // differ from those in the store.
    if (auto view = mail_account_view(account)) {
      lists.mail.push_back(std::move(*view));
    }
  }
  if (auto active = store.active_id(account_kind_type_id(AccountKind::mail))) {
    // The active account is stored by id but reported as an index into lists.mail, so the search
    // has to follow the filtering above. With accounts a, b and c, where b was left out and c is
    // active, the index is 1. If the active account itself was left out, active_mail keeps its
    // initial value.
    for (std::size_t i = 0; i < lists.mail.size(); ++i) {
      if (lists.mail[i].id == *active) {
        lists.active_mail = i;
        break;
      }
    }
  }
  for (const auto& account : store.list(account_kind_type_id(AccountKind::caldav))) {
    lists.caldav.push_back(caldav_account_view(account));
  }
  for (const auto& account : store.list(account_kind_type_id(AccountKind::webdav))) {
    if (auto view = dav_account_view(account)) {
      lists.webdav.push_back(std::move(*view));
    }
  }
  for (const auto& account : store.list(account_kind_type_id(AccountKind::nextcloud))) {
    if (auto view = nextcloud_account_view(account)) {
      lists.nextcloud.push_back(std::move(*view));
    }
  }
  return lists;
}

bool account_lists_empty(const AccountLists& lists) {
  return lists.mail.empty() && lists.caldav.empty() && lists.webdav.empty() && lists.nextcloud.empty();
}

void merge_json_object(Json& target, const Json& patch) {
  if (!patch.is_object()) {
    return;
  }
  // A target that is not an object is discarded, so even an empty patch object turns a null target
  // into {}. A patch that is not an object has already returned and changes nothing.
  if (!target.is_object()) {
    target = Json::object();
  }
  // The merge is shallow: a patch member replaces the whole old value. {"a":{"x":1},"b":2} patched
  // with {"a":{"y":3}} gives {"a":{"y":3},"b":2}. A null in the patch is stored as null and does
  // not remove the member.
  for (const auto& [name, value] : patch.items()) {
    target[name] = value;
  }
}

std::string strip_url_scheme(std::string_view url) {
  constexpr std::string_view https = "https://";
  constexpr std::string_view http = "http://";
  // Loops rather than single checks, so a scheme entered twice is removed twice. The comparison is
  // case-sensitive, and a text in capitals keeps its scheme.
  while (url.starts_with(https)) {
    url.remove_prefix(https.size());
  }
  while (url.starts_with(http)) {
    url.remove_prefix(http.size());
  }
  // Only slashes at the end go, however many there are: "host/dav//" becomes "host/dav". A text
  // made of nothing but a scheme or slashes ends up empty.
  while (url.ends_with('/')) {
    url.remove_suffix(1);
  }
  return std::string(url);
}

} // namespace settings
