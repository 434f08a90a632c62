#pragma once
// The device firmware cards of the Updates page: what the firmware service
// offers or why it cannot be asked, the installation under way with the line
// of how the last firmware work went beside the card's button, and the
// history of earlier installations.

#include "panes/updates/updates_pane.hpp"
#include "rows/setting_rows.hpp"

#include <os_actions/firmware.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

// What the firmware cards show, as the pane holds it.
struct FirmwareCardState {
  const std::expected<std::vector<os_actions::firmware::FirmwareUpdate>, std::string>& updates;
  const FirmwareInstallState& install_state;
  bool refreshing = false;
  // The pane is still reading the system: neither list is known yet.
  bool reading = false;
  // How the last refresh or installation went, or why it could not start.
  std::optional<std::string> line = std::nullopt;
};

// One value row per offered update, in list order.
std::vector<WidgetBox> firmware_update_rows(const std::vector<os_actions::firmware::FirmwareUpdate>& updates);

WidgetBox firmware_card(const FirmwareCardState& state);

// Shown only for a non-empty history, with its first entries.
std::optional<WidgetBox> firmware_history_card(
    const std::expected<std::vector<os_actions::firmware::FirmwareHistoryEntry>, std::string>& history);

inline constexpr std::size_t firmware_history_shown = 8;

} // namespace settings::panes
