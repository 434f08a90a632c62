#pragma once
// The card that asks before an account is removed from the device, and the
// keys of its two buttons and of the rows' "Remove" buttons.

#include "model/accounts/account_row.hpp"

#include <widget/widget.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view remove_confirm_key = "settings.accounts.remove.confirm";
inline constexpr std::string_view remove_cancel_key = "settings.accounts.remove.cancel";

// "settings.accounts.remove.{id}": a row's "Remove" was pressed.
std::string remove_request_key(std::string_view id);

// "Could not remove account: {}".
std::string removal_failure_text(std::string_view message);

// "Remove account?" for the row, with "Remove from this device" and "Cancel".
std::unique_ptr<kavo_ui::Widget> account_removal_card(const AccountRow& row);

} // namespace settings::panes
