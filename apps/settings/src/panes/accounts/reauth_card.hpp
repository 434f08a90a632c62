#pragma once
// The card that replaces the saved password of one account, and the keys of
// its buttons and of the rows' "Sign in again".

#include "rows/secret_field.hpp"
#include "rows/setting_rows.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view reauth_save_key = "settings.accounts.reauth.save";
inline constexpr std::string_view reauth_cancel_key = "settings.accounts.reauth.cancel";
inline constexpr std::string_view no_reauth_open_message = "no account is being signed in again";

// "settings.accounts.reauth.{id}": a row's "Sign in again" was pressed.
std::string reauth_request_key(std::string_view id);

// The line under the entry: a running check's progress as it is, a failure
// as "Could not update credential: {}".
std::string reauth_status_line(std::string_view message, bool checking);

// "Replace saved password" for the account, its entry over `password`, the
// status line when there is one, "Update credential" and "Cancel".
WidgetBox reauth_card(std::string_view account_id, const SecretBuffer& password, std::optional<std::string> status);

} // namespace settings::panes
