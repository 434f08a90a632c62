// The Wired card's rows: the state of the wired link and the IPv4 editor of
// one saved ethernet profile.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"
#include "panes/network/network_widgets.hpp"

namespace settings::panes {
namespace {

namespace keys = network_keys;
using namespace network_widgets;

using network_keys::ethernet_kind;

// Adds the editor of one ethernet profile, or nothing when none is saved. `ethernet` points into
// the pane's saved_profiles, so that list must stay unchanged while the rows are built.
void push_ipv4_editor(const NetworkFields& pane, std::vector<WidgetBox>& rows) {
  auto ethernet = profiles_of_kind(pane.saved_profiles, ethernet_kind);
  if (ethernet.empty()) {
    return;
  }
  // edited_profile gives null only for an empty list, so this dereference relies on the return
  // above.
  const auto& edited = *edited_profile(ethernet, pane.wired_profile);
  // With a single profile there is nothing to choose, so the dropdown appears from two on, with
  // the edited profile's label as its placeholder.
  if (ethernet.size() >= 2) {
    std::vector<std::string> labels;
    for (const auto* profile : ethernet) {
      labels.push_back(profile_label(*profile));
    }
    rows.push_back(setting_row_fixed("Edit profile", choice(labels, keys::ipv4_profile, profile_label(edited))));
  }
  auto settings = pane.profile_settings.find(edited.uuid);
  // Without IPv4 settings that were read there are no fields and no Apply button, so the page
  // offers no way to overwrite them.
  if (settings == pane.profile_settings.end() || !settings->second.ipv4) {
    rows.push_back(caption_text(
        "This profile's IPv4 method is unsupported or could not be read; Settings will leave it unchanged."));
    return;
  }
  // The uuid is part of every key below, so what is typed for one profile does not show up in
  // another's fields.
  const auto& uuid = edited.uuid;
  rows.push_back(
      setting_row("Automatic IPv4", toggle("settings.network.ipv4.automatic", keys::ipv4(uuid, "automatic"))));
  rows.push_back(entry("network.ipv4.address", keys::ipv4(uuid, "address"), "Address/prefix · e.g. 192.0.2.10/24"));
  rows.push_back(entry("network.ipv4.gateway", keys::ipv4(uuid, "gateway"), "Gateway"));
  rows.push_back(entry("network.ipv4.dns", keys::ipv4(uuid, "dns"), "DNS servers · comma-separated"));
  // The empty WidgetBox becomes a Spacer in row(). The button waits on the same key it sets, so
  // the change has to be started under that key to disable it.
  rows.push_back(row(widgets(waiting_button(pane.working_on(keys::ipv4(uuid, "apply")),
                                            "settings.network.ipv4.apply",
                                            "Apply IP settings",
                                            keys::ipv4(uuid, "apply")),
                             WidgetBox{})));
  rows.push_back(caption_text("NetworkManager validates and applies this profile. Custom DNS disables DHCP-provided "
                              "DNS for this connection only."));
}

} // namespace

// The link's state decides the rows: without a link there are just two, and no IPv4 editor, even
// if ethernet profiles are saved.
std::vector<std::unique_ptr<kavo_ui::Widget>> wired_rows(const NetworkFields& pane) {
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
  // A link can be up before it has an address; the row then shows a dash.
  rows.push_back(value_row("IPv4", wired.ipv4_address.value_or("—")));
  push_ipv4_editor(pane, rows);
  return rows;
}

} // namespace settings::panes
