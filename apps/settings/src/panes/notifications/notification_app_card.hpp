#pragma once
// One listed application's card of notification rules: its verified id, its
// six switches, its temporary mute and what its effective choice does.

#include "pane_lists/list_orders.hpp"
#include "prefs/preference_records.hpp"
#include "rows/setting_rows.hpp"

#include <cstdint>

namespace settings::panes {

// A switch without its own value follows the global one. The card's controls
// write their setting keys directly; the pane takes them at its next sync.
WidgetBox notification_app_card(const NotificationAppEntry& app, const NotificationPrefs& prefs, std::int64_t now);

// The application's rule, or the default rule when it has none.
AppNotificationRule app_rule(const NotificationPrefs& prefs, const std::string& app_id);

} // namespace settings::panes
