#pragma once
// One login user on the Users page: the name with the role badge, the login
// and uid, and the buttons that change the user. The signed-in user's row
// offers no action.

#include "local_users/local_users.hpp"
#include "rows/setting_rows.hpp"

namespace settings::panes {

// `removal_pending`: "Remove…" was pressed for this user, so the row offers
// the two confirming removals in its place.
WidgetBox user_row(const LocalUser& user, bool removal_pending);

} // namespace settings::panes
