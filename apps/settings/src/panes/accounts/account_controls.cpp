/*
 * Builds two widgets for the account cards: a password entry, and a button tied to an External
 * Accounts action. The button takes its node id and title from the section, so a caller supplies
 * its own key, label, mode and operation. The binding itself is made in account_action_button.
 */
#include "panes/accounts/account_controls.hpp"

#include "actions/section_open.hpp"
#include "panes/accounts/account_rows.hpp"
#include "rows/setting_rows.hpp"
#include "section_nodes/external_accounts_resource.hpp"

#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <utility>

namespace settings::panes {
namespace {

// The toolkit's input kind of a password.
constexpr std::uint8_t input_password = 9;

} // namespace

WidgetBox password_input(const SecretBuffer& buffer, std::string_view id, std::string_view placeholder) {
  return kavo_ui::boxed(secret_field(buffer, id, placeholder, true).with_kind(input_password));
}

WidgetBox section_button(std::string_view control_id,
                         std::string_view label,
                         std::string_view action_id,
                         std::uint8_t mode,
                         AccountOperation operation) {
  // An empty result means there is no published label for the action; the button's own label then
  // names the action too, so the binding is not left without one.
  const auto published = external_account_action_label(action_id, false);
  return kavo_ui::boxed(account_action_button(control_id,
                                              label,
                                              section_resource_id(SettingsSection::external_accounts),
                                              SettingsSection(SettingsSection::external_accounts).title(),
                                              action_id,
                                              published.empty() ? label : published,
                                              mode,
                                              std::move(operation)));
}

} // namespace settings::panes
