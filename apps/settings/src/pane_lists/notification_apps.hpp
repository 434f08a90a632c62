#pragma once
// The applications that get a notification rule card and node: installed
// packages with a graphical program, the system's desktop entries and the
// applications that already have a stored rule, each under a verified id.

#include "pane_lists/list_orders.hpp"
#include "prefs/preference_records.hpp"

#include <vector>

namespace settings {

// Distinct ids that pass `is_valid_app_id`, in display-name then id order.
// An id keeps the name of its first source: the registry before desktop
// entries before stored rules. Never fails: a source that cannot be read adds nothing.
std::vector<NotificationAppEntry> collect_notification_apps(const NotificationPrefs& prefs);

} // namespace settings
