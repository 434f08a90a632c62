// The Wired card's rows: the state of the wired link.

#include "panes/network/network_pane.hpp"

#include "rows/setting_rows.hpp"

namespace settings::panes {

std::vector<std::unique_ptr<kavo_ui::Widget>> wired_rows(const NetworkPane& pane) {
  std::vector<WidgetBox> rows;
  const auto& wired = pane.wired;
  if (!wired.enabled) {
    rows.push_back(value_row("Ethernet", "Not connected"));
    rows.push_back(caption_text("Plug in an Ethernet cable to use a wired connection."));
    return rows;
  }
  rows.push_back(value_row("Ethernet", wired.connection_name ? "Connected · " + *wired.connection_name : "Connected"));
  if (wired.interface) {
    rows.push_back(value_row("Interface", *wired.interface));
  }
  rows.push_back(value_row("IPv4", wired.ipv4_address.value_or("—")));
  // The IPv4 editor of the chosen ethernet profile follows here.
  return rows;
}

} // namespace settings::panes
