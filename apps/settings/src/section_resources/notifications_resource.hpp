#pragma once
// The Notifications node of the resource tree: the global delivery switches
// and the focus schedule, each written as a setting that the Notifications
// pane takes at its next sync.

#include "prefs/preference_records.hpp"

#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

namespace settings {

// The section node without "open". A switch's current value comes from the
// document, else from the stored record; a schedule choice's from the
// document, else from a fixed label whatever is stored.
kavo_actions::Resource notifications_section(const kavo_ui::StateDocument& document, const NotificationPrefs& prefs);

} // namespace settings
