#pragma once
// The account form as submitted: its checks, in the order a user meets
// their messages, and the account and credential that a valid form gives.
// Checking reads the account store and the vault and changes neither.

#include "accounts/account_records.hpp"

#include <accounts/accounts_store.hpp>
#include <secrets/secret_text.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// The five texts of a submitted form. The identity is the email address for
// mail and the user name for the other kinds.
struct AccountFormTexts {
  std::string display_name;
  std::string identity;
  std::string username;
  std::string server_url;
  secrets::SecretText password;

  AccountFormTexts clone() const {
    return {display_name, identity, username, server_url, secrets::SecretText(password.view())};
  }
};

struct ValidatedAccount {
  accounts::Account account;
  // The typed password, trimmed, or the stored one when an edit typed none.
  secrets::SecretText credential;
};

namespace account_form_text {
inline constexpr std::string_view enter_display_name = "enter a display name";
inline constexpr std::string_view enter_email = "enter an email address";
inline constexpr std::string_view enter_username = "enter a username";
inline constexpr std::string_view invalid_email = "enter a valid email address";
inline constexpr std::string_view invalid_url = "enter a valid server URL";
inline constexpr std::string_view https_only = "use an HTTPS server URL (localhost HTTP is allowed in development)";
inline constexpr std::string_view credentials_in_url = "remove credentials from the server URL";
inline constexpr std::string_view enter_password = "enter a password or app password";
inline constexpr std::string_view account_gone = "account no longer exists";
inline constexpr std::string_view kind_changed = "account type changed; refresh Settings and try again";
inline constexpr std::string_view already_configured = "this account is already configured";
inline constexpr std::string_view no_saved_credential = "this account has no saved credential; enter one";
inline constexpr std::string_view no_new_id = "could not make a new account id";
} // namespace account_form_text

// Checks a submitted form. `editing_id` names the edited account; a new
// account takes `proposed_id` when one was chosen for it before, else a new id.
std::expected<ValidatedAccount, std::string> validate_account_form(AccountKind kind,
                                                                   const std::optional<std::string>& editing_id,
                                                                   const std::optional<std::string>& proposed_id,
                                                                   const AccountFormTexts& form);

// Fills the login name and display name from the address where they are
// empty, and sets both server hosts from the address's domain.
void mail_server_preset(AccountConfig& config);

// A new mail account's settings before the preset: IMAP on 993 and SMTP on
// 465, both over TLS, no hosts.
AccountConfig default_mail_settings(std::string display_name, std::string email, std::string username);

} // namespace settings::panes
