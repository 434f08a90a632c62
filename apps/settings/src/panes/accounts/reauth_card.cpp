/*
 * Builds the card for replacing an account's saved password, along with its request key and status
 * wording. The card only lays out widgets: its buttons carry submit and cancel operations built
 * without arguments, while checking the credential and writing the vault happen in AccountsPane.
 */
#include "panes/accounts/reauth_card.hpp"

#include "panes/accounts/account_controls.hpp"
#include "panes/accounts/accounts_pane.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"

#include <kavo_actions/action_spec.hpp>

#include <utility>
#include <vector>

namespace settings::panes {
namespace {

namespace op = account_operation;

constexpr std::string_view reauth_caption = "This replaces an existing password or app password in the OS account "
                                            "vault. OAuth authorization remains with the owning application.";

} // namespace

std::string reauth_request_key(std::string_view id) {
  return std::string(accounts_key_prefix) + "reauth." + std::string(id);
}

// The flag alone picks the wording, so an outcome has to come with false: a failed change with the
// error "timeout" reads "Could not update credential: timeout", while a running check's text
// passes through unchanged.
std::string reauth_status_line(std::string_view message, bool checking) {
  return checking ? std::string(message) : "Could not update credential: " + std::string(message);
}

WidgetBox reauth_card(std::string_view account_id, const SecretBuffer& password, std::optional<std::string> status) {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Account", account_id));
  rows.push_back(
      setting_row("Credential", password_input(password, "accounts.reauth.password", "New password or app password")));
  rows.push_back(caption_text(reauth_caption));
  std::vector<WidgetBox> buttons;
  // Declared with mode_effect, unlike Cancel, because submitting can end in a vault write. Neither
  // the account id nor the password is put into the operation here.
  buttons.push_back(section_button(reauth_save_key,
                                   "Update credential",
                                   "save-reauthentication",
                                   kavo_actions::mode_effect,
                                   op::SubmitReauthentication{}));
  buttons.push_back(section_button(reauth_cancel_key,
                                   "Cancel",
                                   "cancel-reauthentication",
                                   kavo_actions::mode_no_effect,
                                   op::CancelReauthentication{}));
  rows.push_back(buttons_with_line(spaced_buttons(std::move(buttons)), status));
  return card_box("Replace saved password", section_box(std::move(rows)));
}

} // namespace settings::panes
