// The Network page, rebuilt whole from the pane's fields on every layout:
// Internet access, Wi-Fi, Wired, diagnostics, VPN, airplane mode, the
// hotspot and, with the hardware, mobile broadband.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "rows/setting_rows.hpp"
#include "rows/text_roles.hpp"
#include "section_resources/network_resource.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <algorithm>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::boxed;

template <class... Boxes> std::vector<WidgetBox> widgets(Boxes... items) {
  std::vector<WidgetBox> list;
  (list.push_back(std::move(items)), ...);
  return list;
}

WidgetBox button(std::string id, std::string_view label, std::string_view key) {
  return boxed(kavo_ui::Button(std::move(id), std::string(label), std::string(key)));
}

WidgetBox toggle(std::string id, std::string_view key) {
  return boxed(kavo_ui::Toggle(std::move(id), std::string(key)));
}

// Row [A, B, …] with the toolkit's default Spacer where `nullptr` stands.
WidgetBox row(std::vector<WidgetBox> items) {
  kavo_ui::Row built;
  for (auto& item : items) {
    built.push(item ? std::move(item) : boxed(kavo_ui::Spacer()));
  }
  return boxed(std::move(built));
}

WidgetBox list_text(std::string_view text) {
  return boxed(role_text(text, TextRole::Value));
}

WidgetBox internet_card(const NetworkPane& pane) {
  const bool portal = pane.connectivity == 2;
  auto children =
      widgets(value_row("Connectivity", connectivity_label(pane.connectivity)),
              caption_text(portal ? "This network requires browser sign-in. NetworkManager will keep it below a "
                                    "fully connected route until sign-in succeeds."
                                  : "Connectivity comes from NetworkManager's captive-portal check, not "
                                    "merely from having an IP address."));
  if (portal) {
    children.push_back(row(widgets(
        button("settings.network.captive-portal", "Open sign-in page", keys::captive_portal_open), WidgetBox{})));
  }
  return card_box("Internet access", section_box(std::move(children)));
}

std::string wifi_status(const NetworkPane& pane) {
  if (!pane.wifi_applied) {
    return "Wi-Fi is off";
  }
  auto active = std::find_if(
      pane.wifi_networks.begin(), pane.wifi_networks.end(), [](const auto& network) { return network.active; });
  return active == pane.wifi_networks.end() ? "Not connected" : "Connected to " + active->ssid;
}

WidgetBox wifi_card(const NetworkPane& pane) {
  kavo_ui::Toggle wifi_switch("settings.network.wifi", std::string(keys::wifi_enabled));
  wifi_switch.with_id("network.wifi");
  if (auto binding = network_toggle_binding("wifi")) {
    wifi_switch.on_action(std::move(*binding));
  }
  auto children = widgets(value_row("Status", wifi_status(pane)));
  if (pane.status_line) {
    children.push_back(caption_text(*pane.status_line));
  }
  children.push_back(row(widgets(WidgetBox{}, button("settings.network.refresh", "Refresh", keys::refresh))));
  children.push_back(caption_text("Wi-Fi scanning and connection are best-effort via nmcli; secure networks prompt "
                                  "for a password before joining."));
  return card_box_with_description("Wi-Fi", boxed(std::move(wifi_switch)), section_box(std::move(children)));
}

WidgetBox wired_card(const NetworkPane& pane) {
  auto rows = section_box(wired_rows(pane));
  if (!pane.wired.interface) {
    return card_box("Wired", std::move(rows));
  }
  kavo_ui::Toggle wired_switch("settings.network.wired", std::string(keys::wired_enabled));
  wired_switch.with_id("network.wired");
  return card_box_with_description("Wired", boxed(std::move(wired_switch)), std::move(rows));
}

WidgetBox diagnostics_card(const NetworkPane& pane) {
  auto children = widgets(
      row(widgets(button("settings.network.diagnostics", "Run diagnostics", keys::diagnostics_run), WidgetBox{})));
  if (!pane.diagnostics) {
    children.push_back(caption_text(
        "Checks NetworkManager state, address, gateway and DNS without sending traffic to a Kavo service."));
    return card_box("Connection diagnostics", section_box(std::move(children)));
  }
  const auto& report = *pane.diagnostics;
  children.push_back(value_row("NetworkManager", report.manager_state));
  children.push_back(value_row("Internet", connectivity_label(report.connectivity)));
  for (const auto& [label, value] :
       {std::pair{"Device", &report.device}, {"Address", &report.address}, {"Gateway", &report.gateway}}) {
    if (*value) {
      children.push_back(value_row(label, **value));
    }
  }
  std::string dns;
  for (const auto& server : report.dns) {
    dns += (dns.empty() ? "" : ", ") + server;
  }
  children.push_back(value_row("DNS", report.dns.empty() ? "Not provided" : dns));
  for (const auto& message : report.messages) {
    children.push_back(caption_text(message));
  }
  return card_box("Connection diagnostics", section_box(std::move(children)));
}

WidgetBox vpn_card(const NetworkPane& pane) {
  std::vector<WidgetBox> children;
  if (pane.vpn_connections.empty()) {
    children.push_back(caption_text("No VPN profiles yet. VPN Wendo can import WireGuard and OpenVPN configurations."));
    children.push_back(
        row(widgets(WidgetBox{}, button("settings.network.vpn.wendo.open", "Open VPN Wendo", keys::vpn_wendo_open))));
  } else {
    for (const auto& vpn : pane.vpn_connections) {
      children.push_back(
          row(widgets(list_text(vpn.name),
                      WidgetBox{},
                      button("settings.network.vpn.wendo." + vpn.name, "Open VPN Wendo", keys::vpn_wendo(vpn.name)),
                      toggle("settings.network.vpn." + vpn.name, keys::vpn(vpn.name)))));
    }
    children.push_back(
        caption_text("Connect here day to day. Use VPN Wendo only for imports, DNS, routing, and kill-switch rules."));
  }
  return card_box("VPN", section_box(std::move(children)));
}

WidgetBox airplane_card() {
  return card_box_with_description("Airplane mode",
                                   toggle("settings.network.airplane", keys::airplane_mode),
                                   section_box(widgets(caption_text("Disables Wi-Fi and mobile broadband together."))));
}

WidgetBox hotspot_card(const NetworkPane& pane) {
  auto children = widgets(value_row("Status", pane.radio.hotspot ? "Active" : "Off"));
  if (pane.radio.hotspot) {
    children.push_back(value_row("Connected devices", std::to_string(pane.hotspot_clients.size())));
    for (const auto& client : pane.hotspot_clients) {
      children.push_back(
          value_row(client.label,
                    client.signal_dbm ? std::to_string(*client.signal_dbm) + " dBm" : std::string("signal unknown")));
    }
    children.push_back(caption_text("Client names are not guessed from traffic. Turn the hotspot off to disconnect "
                                    "every client immediately."));
  }
  return card_box_with_description(
      "Wi-Fi hotspot", toggle("settings.network.hotspot", keys::hotspot), section_box(std::move(children)));
}

WidgetBox mobile_card() {
  return card_box_with_description(
      "Mobile broadband", toggle("settings.network.mobile", keys::mobile_broadband), section_box({}));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> NetworkPane::view() const {
  auto cards = widgets(internet_card(*this),
                       wifi_card(*this),
                       wired_card(*this),
                       diagnostics_card(*this),
                       vpn_card(*this),
                       airplane_card(),
                       hotspot_card(*this));
  if (radio.mobile_present) {
    cards.push_back(mobile_card());
  }
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
