#pragma once
// The two pairing cards: "Add a personal device" and "Home server or NAS",
// each with the button that starts a discovery or approves what it found.

#include "panes/device_mesh/device_mesh_pairing.hpp"
#include "rows/setting_rows.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace settings::panes {

// What both cards show of the pairing state.
struct PairingView {
  bool running = false;
  // The kind of the running or last pairing.
  bool personal = false;
  const std::optional<PairCandidate>& candidate;
  const std::optional<std::string>& status_line;
  std::size_t paired_server_count = 0;
  // The last home-server pairing set the status line.
  bool server_outcome_shown = false;
};

WidgetBox personal_pairing_card(const PairingView& pairing);
WidgetBox home_server_pairing_card(const PairingView& pairing);

} // namespace settings::panes
