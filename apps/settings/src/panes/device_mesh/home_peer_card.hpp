#pragma once
// One card per paired home server: its name entry and rename, its
// availability, and its two-press removal.

#include "panes/device_mesh/home_peers.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/state_document.hpp>

#include <string>
#include <string_view>

namespace settings::panes {

// "device_mesh.home_peer.{field}.{node}.edit"
std::string home_peer_key(std::string_view field, std::string_view node);

namespace home_peer_field {
inline constexpr std::string_view name = "name";
inline constexpr std::string_view rename = "rename";
inline constexpr std::string_view remove = "remove";
inline constexpr std::string_view cancel_remove = "cancel_remove";
} // namespace home_peer_field

// The first sync's seeds: the name entry holds the label, the buttons are
// not pressed.
void seed_home_peer(kavo_ui::StateDocument& document, const HomePeerRegistration& peer);

// "Review the file-copy warning, then choose Revoke & remove to stop {label}
// permanently"
std::string removal_warning(std::string_view label);

// `status` is what the availability row says.
WidgetBox home_peer_card(const HomePeerRegistration& peer, std::string_view status, bool remove_pending);

} // namespace settings::panes
