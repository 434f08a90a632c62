#pragma once
// The "Synced storage" card: how much synced-file storage this device holds
// and can free, or why that is not known.

#include "rows/setting_rows.hpp"

#include <optional>
#include <string>

namespace settings::panes {

// The card while the synced storage has not been read: the message when
// there is one.
WidgetBox synced_storage_card(const std::optional<std::string>& message);

} // namespace settings::panes
