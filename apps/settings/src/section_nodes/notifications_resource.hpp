#pragma once
// The Notifications node of the resource tree: the global delivery switches
// and the focus schedule, each written as a setting that the Notifications
// pane takes at its next sync.

#include "pane_lists/list_orders.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

namespace settings {

// One application's node: its six switches, each from the document, else
// the global switch of the stored record (not the application's own rule),
// and its mute label, from the document, else "Not muted".
kavo_actions::Resource notification_app_node(const kavo_ui::StateDocument& document,
                                             const NotificationPrefs& prefs,
                                             const NotificationAppEntry& app);

// The section node without "open", with a child per listed application (the
// first 256). A switch's current value comes from the document, else from the
// stored record; a schedule choice's from the document, else from a fixed
// label whatever is stored.
kavo_actions::Resource notifications_section(const kavo_ui::StateDocument& document, const NotificationPrefs& prefs);

} // namespace settings
