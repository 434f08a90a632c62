/*
 * Builds the card that asks for confirmation, along with the key and the failure text used around
 * it. Its two buttons carry fixed keys and no account id, so whoever handles the confirmation must
 * already know which account was asked about.
 */
#include "panes/accounts/account_removal_card.hpp"

#include "panes/accounts/accounts_pane.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <vector>

namespace settings::panes {
namespace {

constexpr double removal_button_gap = 8.0;

std::string removal_caption(std::string_view title) {
  // The row's title opens the sentence: "Work" gives "Work will be removed from this device."
  return std::string(title) +
         " will be removed from this device. Locally cached copies may be removed by its apps; data on the provider "
         "is not deleted. The encrypted credential and local sync-health record are removed.";
}

} // namespace

// The id ends the key, one key per row. The confirm and cancel keys start with the same text, so a
// match on the prefix alone does not prove that an id follows.
std::string remove_request_key(std::string_view id) {
  return std::string(accounts_key_prefix) + "remove." + std::string(id);
}

std::string removal_failure_text(std::string_view message) {
  return "Could not remove account: " + std::string(message);
}

std::unique_ptr<kavo_ui::Widget> account_removal_card(const AccountRow& row) {
  // Plain buttons: the removal is carried out by the pane when it sees the
  // confirmation, never straight from a published action.
  kavo_ui::Row buttons;
  buttons.push(confirm_button(std::string(remove_confirm_key), "Remove from this device"));
  buttons.push(horizontal_gap(removal_button_gap));
  buttons.push(press_button(std::string(remove_cancel_key), "Cancel"));
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text(removal_caption(row.title)));
  rows.push_back(kavo_ui::boxed(std::move(buttons)));
  return card_box("Remove account?", section_box(std::move(rows)));
}

} // namespace settings::panes
