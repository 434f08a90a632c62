// The way out of a removal that "Remove…" opened: Escape, or a click that
// lands anywhere but on its choices, closes them, as their Cancel does.

#include "panes/users/users_keys.hpp"
#include "panes/users/users_pane.hpp"

namespace settings::panes {

namespace keys = users_keys;

std::vector<std::string> UsersPane::confirmation_choices() const {
  std::vector<std::string> ids;
  if (pending_user_removal) {
    ids.push_back(keys::confirm_remove_keep(*pending_user_removal));
    ids.push_back(keys::confirm_remove(*pending_user_removal));
    ids.push_back(keys::cancel_remove(*pending_user_removal));
  }
  if (pending_identity_removal) {
    ids.push_back(keys::identity_confirm_remove(*pending_identity_removal));
    ids.push_back(keys::identity_cancel_remove(*pending_identity_removal));
  }
  return ids;
}

void UsersPane::close_confirmation() {
  set_pending_removal(std::nullopt);
  set_pending_identity_removal(std::nullopt);
}

} // namespace settings::panes
