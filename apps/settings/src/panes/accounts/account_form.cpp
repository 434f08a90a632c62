/*
 * Turns the texts of a submitted account form into an account record and a credential, or into one
 * message for the user. The texts are trimmed first, then the checks run in turn and the first
 * failure ends the work. Next an id is settled, and a stored account is copied for editing or a
 * new one begun under it. The form's values are merged into that account's config, and the
 * password comes from the form or the vault. The mail server guesses used for a new mail account
 * are made here too.
 */
#include "panes/accounts/account_form.hpp"

#include "accounts/server_url.hpp"
#include "text/text_bounds.hpp"
#include "text/unicode_text.hpp"

#include <accounts/vault.hpp>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace settings::panes {
namespace {

namespace text = account_form_text;

using Failure = std::unexpected<std::string>;

Failure fail(std::string_view message) {
  return Failure(std::string(message));
}

struct Trimmed {
  std::string display_name;
  std::string identity;
  std::string username;
  std::string server;
  // A view into the submitted form, unlike the four copied texts beside it, so the form must
  // outlive this struct.
  std::string_view password;
};

std::string without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) {
    url.remove_suffix(1);
  }
  return std::string(url);
}

std::optional<std::string_view> identity_problem(AccountKind kind, const Trimmed& form) {
  if (form.display_name.empty()) {
    return text::enter_display_name;
  }
  if (form.identity.empty()) {
    return kind == AccountKind::mail ? text::enter_email : text::enter_username;
  }
  return std::nullopt;
}

// A text longer than a person would type, named as the form names it.
std::optional<std::string> length_problem(AccountKind kind, const Trimmed& form) {
  const bool mail = kind == AccountKind::mail;
  const std::string_view identity = mail ? "the email address" : "the username";
  // Entries are tried from top to bottom, so with several overlong texts the display name is
  // reported first. The server text is measured for mail too, though address_problem reads it only
  // for the other kinds.
  for (const auto& [text, what, most] :
       {std::tuple{std::string_view(form.display_name), std::string_view("the display name"), name_max_characters},
        std::tuple{std::string_view(form.identity), identity, name_max_characters},
        std::tuple{std::string_view(form.username), std::string_view("the login name"), name_max_characters},
        std::tuple{std::string_view(form.server), std::string_view("the server URL"), address_max_characters}}) {
    if (auto refused = longer_than(text, what, most)) {
      return refused;
    }
  }
  return std::nullopt;
}

// Mail needs an '@' and no white space inside the address; its server text is not looked at. The
// other kinds need a URL that parses, then the https scheme, then no credentials, so an http URL
// that also carries a login gets the HTTPS message first.
std::optional<std::string_view> address_problem(AccountKind kind, const Trimmed& form) {
  if (kind == AccountKind::mail) {
    const bool valid = form.identity.find('@') != std::string::npos && !contains_white_space(form.identity);
    return valid ? std::nullopt : std::optional(text::invalid_email);
  }
  const auto url = parse_server_url(form.server);
  if (!url) {
    return text::invalid_url;
  }
  if (url->scheme != "https") {
    return text::https_only;
  }
  if (url->has_credentials()) {
    return text::credentials_in_url;
  }
  return std::nullopt;
}

// A version-4 UUID in its lower-case hyphenated form.
std::optional<std::string> random_uuid() {
  std::array<unsigned char, 16> bytes{};
  // A short read counts as failure too, so an id is never built from bytes still at their initial
  // zero.
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    return std::nullopt;
  }
  // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant:
  // 0xab turns into 0x4b here, and 0xff into 0xbf on the next line.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  std::string uuid;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      uuid += '-';
    }
    std::array<char, 3> digits{};
    std::snprintf(digits.data(), digits.size(), "%02x", bytes[i]);
    uuid += digits.data();
  }
  return uuid;
}

std::expected<std::string, std::string> account_id(AccountKind kind,
                                                   const std::optional<std::string>& editing_id,
                                                   const std::optional<std::string>& proposed_id,
                                                   const Trimmed& form) {
  if (editing_id) {
    return *editing_id;
  }
  // Reached for new accounts only, so an edit may leave the password blank and credential_for then
  // looks in the vault.
  if (form.password.empty()) {
    return fail(text::enter_password);
  }
  if (proposed_id) {
    return *proposed_id;
  }
  if (kind == AccountKind::mail) {
    return to_lower_ascii(form.identity);
  }
  auto uuid = random_uuid();
  if (!uuid) {
    return fail(text::no_new_id);
  }
  return std::string(account_kind_id(kind)) + "-" + *uuid;
}

std::expected<accounts::Account, std::string>
starting_account(AccountKind kind, bool editing, const std::string& id, const accounts::AccountStore& store) {
  const auto* stored = store.get(id);
  const auto type_id = std::string(account_kind_type_id(kind));
  if (editing) {
    if (stored == nullptr) {
      return fail(text::account_gone);
    }
    if (stored->type_id != type_id) {
      return fail(text::kind_changed);
    }
    // Returned as a copy, so the result does not depend on the store, which the caller loads as a
    // temporary.
    return *stored;
  }
  if (stored != nullptr) {
    return fail(text::already_configured);
  }
  return new_account(id, type_id);
}

void fill_config(AccountKind kind, bool editing, accounts::Account& account, const Trimmed& form) {
  using nlohmann::ordered_json;
  ordered_json patch = ordered_json::object();
  switch (kind) {
  case AccountKind::mail:
    if (editing) {
      // An edit patches just these three keys, so hosts and ports are not derived again from the
      // address. An empty login name falls back to the address, as mail_server_preset does for a
      // new account.
      patch["email"] = form.identity;
      patch["display_name"] = form.display_name;
      patch["username"] = form.username.empty() ? form.identity : form.username;
    } else {
      auto config = default_mail_settings(form.display_name, form.identity, form.username);
      mail_server_preset(config);
      patch = account_config_json(config);
    }
    break;
  case AccountKind::caldav:
    patch["display_name"] = form.display_name;
    patch["server_url"] = form.server;
    patch["username"] = form.identity;
    break;
  case AccountKind::webdav:
  case AccountKind::nextcloud:
    patch["id"] = account.id;
    patch["label"] = form.display_name;
    patch[kind == AccountKind::webdav ? "base_url" : "server_url"] = form.server;
    patch["username"] = form.identity;
    break;
  }
  merge_json_object(account.config, patch);
}

std::expected<secrets::SecretText, std::string> credential_for(const std::string& id, std::string_view password) {
  if (!password.empty()) {
    return secrets::SecretText(password);
  }
  const auto vault = accounts::vault::SecretVault::open();
  const auto* stored = vault.get(id);
  if (stored == nullptr || stored->secret.empty()) {
    return fail(text::no_saved_credential);
  }
  // `stored` points into the local vault, so a new SecretText is made from its text before the
  // vault goes out of scope.
  return secrets::SecretText(stored->secret.view());
}

} // namespace

AccountConfig default_mail_settings(std::string display_name, std::string email, std::string username) {
  AccountConfig config;
  config.display_name = std::move(display_name);
  config.email = std::move(email);
  config.username = std::move(username);
  config.imap_port = 993;
  config.imap_tls = true;
  config.smtp_port = 465;
  config.smtp_tls = true;
  return config;
}

void mail_server_preset(AccountConfig& config) {
  const auto at = config.email.find('@');
  // Without an '@' there is no domain to work from, and the config stays as it was, an empty login
  // name included.
  if (at == std::string::npos) {
    return;
  }
  if (config.username.empty()) {
    config.username = config.email;
  }
  if (config.display_name.empty()) {
    config.display_name = config.email.substr(0, at);
  }
  struct Provider {
    std::initializer_list<std::string_view> domains;
    std::string_view imap;
    std::string_view smtp;
  };
  static const std::array<Provider, 4> providers = {{
      {{"gmail.com", "googlemail.com"}, "imap.gmail.com", "smtp.gmail.com"},
      {{"outlook.com", "hotmail.com", "live.com"}, "outlook.office365.com", "smtp-mail.outlook.com"},
      {{"yahoo.com"}, "imap.mail.yahoo.com", "smtp.mail.yahoo.com"},
      {{"icloud.com", "me.com"}, "imap.mail.me.com", "smtp.mail.me.com"},
  }};
  const std::string domain = to_lower_ascii(std::string_view(config.email).substr(at + 1));
  for (const auto& provider : providers) {
    if (std::ranges::find(provider.domains, domain) != provider.domains.end()) {
      config.imap_host = std::string(provider.imap);
      config.smtp_host = std::string(provider.smtp);
      return;
    }
  }
  config.imap_host = "imap." + domain;
  config.smtp_host = "smtp." + domain;
}

std::expected<ValidatedAccount, std::string> validate_account_form(AccountKind kind,
                                                                   const std::optional<std::string>& editing_id,
                                                                   const std::optional<std::string>& proposed_id,
                                                                   const AccountFormTexts& form) {
  const Trimmed trimmed{std::string(trim_white_space(form.display_name)),
                        std::string(trim_white_space(form.identity)),
                        std::string(trim_white_space(form.username)),
                        without_trailing_slashes(trim_white_space(form.server_url)),
                        trim_white_space(form.password.view())};
  if (auto problem = identity_problem(kind, trimmed)) {
    return fail(*problem);
  }
  if (auto problem = length_problem(kind, trimmed)) {
    return std::unexpected(std::move(*problem));
  }
  if (auto problem = address_problem(kind, trimmed)) {
    return fail(*problem);
  }
  auto id = account_id(kind, editing_id, proposed_id, trimmed);
  if (!id) {
    return std::unexpected(std::move(id.error()));
  }
  const bool editing = editing_id.has_value();
  auto account = starting_account(kind, editing, *id, accounts::AccountStore::load());
  if (!account) {
    return std::unexpected(std::move(account.error()));
  }
  account->display_name = trimmed.display_name;
  // Needs the account's id in place, since the WebDAV and Nextcloud configs repeat it.
  fill_config(kind, editing, *account, trimmed);
  auto credential = credential_for(*id, trimmed.password);
  if (!credential) {
    return std::unexpected(std::move(credential.error()));
  }
  return ValidatedAccount{std::move(*account), std::move(*credential)};
}

} // namespace settings::panes
