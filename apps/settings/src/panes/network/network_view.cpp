// The Network page, built whole from the pane's fields when a change it
// shows asks for it: Internet access, Wi-Fi, Wired, diagnostics, VPN,
// airplane mode, the hotspot and, with the hardware, mobile broadband.

#include "panes/network/network_view.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "panes/network/network_widgets.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/network_resource.hpp"

#include <algorithm>
#include <array>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::boxed;
using namespace network_widgets;

using network_keys::wifi_kind;

// Connectivity 2 is the state connectivity_label() calls "Sign-in required". It alone changes the
// caption and adds the button that opens the sign-in page.
WidgetBox internet_card(const NetworkFields& pane, const std::optional<std::string>& line) {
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
  return card_with_line("Internet access", line, section_box(std::move(children)));
}

// Airplane mode blocks the Wi-Fi radio whatever its switch says: no
// network is joined while it is on.
bool wifi_radio_on(const NetworkFields& pane) {
  // Reads wifi_applied and not the switch's state key, so a switch that has been moved but not yet
  // answered does not alter the list or the status.
  return pane.wifi_applied && !pane.radio.airplane_mode;
}

// The radio is checked first, so a network still marked active in the list is not reported while
// Wi-Fi is off. If several are active, the first one is named.
std::string wifi_status(const NetworkFields& pane) {
  if (!wifi_radio_on(pane)) {
    return "Wi-Fi is off";
  }
  auto active = std::find_if(
      pane.wifi_networks.begin(), pane.wifi_networks.end(), [](const auto& network) { return network.active; });
  return active == pane.wifi_networks.end() ? "Not connected" : "Connected to " + active->ssid;
}

// Icon-font glyphs: the signal level (0 to 4 and above) and the lock.
constexpr std::array<std::string_view, 5> signal_glyphs = {
    "\U000F092B", "\U000F091F", "\U000F0922", "\U000F0925", "\U000F0928"};
constexpr std::string_view secured_glyph = "\U000F033E";
constexpr std::string_view open_glyph = "\U000F033F";

// The level is capped at the last glyph to stay inside the array: 2 picks the third glyph, and 4
// or anything above picks the fifth.
std::string network_title(const os_actions::network::WifiNetwork& network) {
  auto signal = signal_glyphs[std::min<std::size_t>(network.signal, signal_glyphs.size() - 1)];
  return std::string(signal) + "  " + std::string(network.secured ? secured_glyph : open_glyph) + "  " + network.ssid;
}

// A network's button says one of these in one width.
constexpr std::array<std::string_view, 3> connect_labels = {"Connect", "Cancel", "Connected"};
// Closed, open.
constexpr std::array<std::string_view, 2> policy_labels = {"Connection policy", "Hide connection policy"};

// An active network reads "Connected" even when its row is open. For the others the comparison
// gives the index: false is 0, "Connect", and true is 1, "Cancel". An empty expanded_network
// equals no name, so then none reads "Cancel".
std::string_view connect_label(const NetworkFields& pane, const os_actions::network::WifiNetwork& network) {
  if (network.active) {
    return connect_labels[2];
  }
  return connect_labels[pane.expanded_network == network.ssid];
}

// Widget ids and state keys are built from the network name, which ties each button to its network
// and not to its place in the list.
void push_network_rows(const NetworkFields& pane, std::vector<WidgetBox>& children) {
  for (const auto& network : pane.wifi_networks) {
    children.push_back(row(widgets(list_text(network_title(network)),
                                   WidgetBox{},
                                   button("settings.network.connect." + network.ssid,
                                          connect_label(pane, network),
                                          keys::connect(network.ssid),
                                          connect_labels))));
    // Only the open network goes on to get the password and Join row, placed directly under its
    // own.
    if (pane.expanded_network != network.ssid) {
      continue;
    }
    // The buffer is looked up by network name, the same text that expanded_network holds for the
    // open row.
    auto password = secret_input(pane, network.ssid, "settings.network.password." + network.ssid, "Password", false);
    password.with_text_size(13.0);
    children.push_back(row(widgets(boxed(std::move(password)),
                                   WidgetBox{},
                                   button("settings.network.join." + network.ssid, "Join", keys::join(network.ssid)))));
  }
}

// While airplane mode blocks the radio the switch shows it off and cannot
// turn it on: only leaving airplane mode brings Wi-Fi back.
kavo_ui::Toggle wifi_switch(const NetworkFields& pane) {
  // Built by hand and not with waiting_toggle, because it has two reasons to be disabled, airplane
  // mode and a change under way, and may also carry an action binding.
  kavo_ui::Toggle shown("settings.network.wifi", std::string(keys::wifi_enabled));
  shown.with_id("network.wifi").with_enabled(!pane.radio.airplane_mode && !switch_changing(pane, PowerSwitch::wifi));
  // The binding is optional; without one the toggle still works on its state key.
  if (auto binding = network_toggle_binding("wifi")) {
    shown.on_action(std::move(*binding));
  }
  return shown;
}

// With the radio off the network rows are left out, but the status, the Refresh button and the
// switch remain.
WidgetBox wifi_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto children = widgets(value_row("Status", wifi_status(pane)));
  if (wifi_radio_on(pane)) {
    push_network_rows(pane, children);
  }
  // The button waits while any reading is still in the pane's list, whichever control or request
  // started it.
  children.push_back(row(widgets(
      WidgetBox{}, waiting_button(!pane.readings.empty(), "settings.network.refresh", "Refresh", keys::refresh))));
  children.push_back(caption_text("Wi-Fi scanning and connection are best-effort via nmcli; secure networks prompt "
                                  "for a password before joining."));
  return card_with_line("Wi-Fi", line, section_box(std::move(children)), boxed(wifi_switch(pane)));
}

WidgetBox wired_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto rows = section_box(wired_rows(pane));
  // Without a wired interface there is nothing to switch, so the card ends with its rows and no
  // toggle in the header.
  if (!pane.wired.interface) {
    return card_with_line("Wired", line, std::move(rows));
  }
  kavo_ui::Toggle wired_switch("settings.network.wired", std::string(keys::wired_enabled));
  wired_switch.with_id("network.wired").with_enabled(!switch_changing(pane, PowerSwitch::wired));
  return card_with_line("Wired", line, std::move(rows), boxed(std::move(wired_switch)));
}

// The pointers are borrowed from the pane's saved_profiles and are only read here. The labels come
// out in the same order as the profiles.
std::vector<std::string> labels_of(const std::vector<const os_actions::network::SavedProfile*>& profiles) {
  std::vector<std::string> labels;
  for (const auto* profile : profiles) {
    labels.push_back(profile_label(*profile));
  }
  return labels;
}

// The list must not be empty: the result of edited_profile is dereferenced without a check.
// profiles_card keeps to this by returning early when there are no Wi-Fi profiles.
void push_policy_editor(const NetworkFields& pane,
                        const std::vector<const os_actions::network::SavedProfile*>& wifi,
                        std::vector<WidgetBox>& children) {
  const auto& edited = *edited_profile(wifi, pane.wifi_profile);
  const auto& uuid = edited.uuid;
  // With a single profile there is nothing to choose, so the dropdown appears from two on. Its
  // options and the current choice both come from profile_label(), so they match as text.
  if (wifi.size() >= 2) {
    children.push_back(
        setting_row_fixed("Edit profile", choice(labels_of(wifi), keys::advanced_profile, profile_label(edited))));
  }
  children.push_back(
      caption_text("Connection policy for " + edited.name + ". NetworkManager remains the source of truth."));
  // Ends the editor before any control is added. seed() likewise writes no policy keys for such a
  // profile, so the dropdowns would otherwise show defaults that were never read.
  if (!pane.profile_settings.contains(uuid)) {
    children.push_back(caption_text("Policy values could not be read from NetworkManager, so Settings will not offer "
                                    "a destructive default editor."));
    return;
  }
  // The option texts here and in the next dropdown must equal those of metered_label() and
  // mac_label() in the sync code, which supply the stored choice.
  children.push_back(setting_row_fixed(
      "Metered", choice({"Automatic", "Metered", "Unmetered"}, keys::profile("metered", uuid), "Automatic")));
  children.push_back(
      setting_row_fixed("Wi-Fi address",
                        choice({"Stable per network", "Random each connection", "Permanent hardware address"},
                               keys::profile("mac", uuid),
                               "Stable per network")));
  children.push_back(setting_row("Automatic proxy URL",
                                 entry("", keys::profile("proxy", uuid), "https://proxy.example.com/proxy.pac")));
  // One key both triggers the button and identifies its work, so the button waits only for the
  // policy of this profile and not for that of another.
  const auto policy = keys::profile("policy", uuid);
  children.push_back(row(widgets(
      waiting_button(pane.working_on(policy), "settings.network.profile.policy." + uuid, "Apply policy", policy),
      WidgetBox{})));
}

// The header button is built before the empty check because both returns hand it to the card. The
// rows below it cover each saved Wi-Fi profile, and the policy editor is added after them when
// open.
WidgetBox profiles_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto header = button("settings.network.advanced", policy_labels[pane.advanced_open], keys::advanced, policy_labels);
  auto wifi = profiles_of_kind(pane.saved_profiles, wifi_kind);
  std::vector<WidgetBox> children;
  // This return also protects push_policy_editor, which needs at least one profile.
  if (wifi.empty()) {
    children.push_back(caption_text("No saved Wi-Fi networks."));
    return card_with_line("Connection profiles", line, section_box(std::move(children)), std::move(header));
  }
  for (const auto* profile : wifi) {
    const auto& uuid = profile->uuid;
    const auto autoconnect_key = keys::profile("autoconnect", uuid);
    const auto forget_key = keys::profile("forget", uuid);
    // Keys contain the uuid and not the name, so two profiles with the same name keep separate
    // switches and buttons. The toggle is disabled while work on its own key runs; forgetting a
    // profile waits on a different key.
    kavo_ui::Toggle autoconnect("settings.network.profile.autoconnect." + uuid, autoconnect_key);
    autoconnect.with_id("network.profile.autoconnect." + uuid).with_enabled(!pane.working_on(autoconnect_key));
    children.push_back(row(widgets(
        list_text(profile->name),
        WidgetBox{},
        button("settings.network.profile.share." + uuid, "Share with my devices", keys::profile("share", uuid)),
        waiting_button(pane.working_on(forget_key), "settings.network.profile.forget." + uuid, "Forget", forget_key),
        boxed(std::move(autoconnect)))));
  }
  children.push_back(caption_text("Sharing is opt-in and seals only the network name, security mode, and passphrase "
                                  "for your certified devices. Interface, MAC, IP, DNS, proxy, and auto-connect "
                                  "settings stay on this device."));
  if (pane.advanced_open) {
    push_policy_editor(pane, wifi, children);
  }
  return card_with_line("Connection profiles", line, section_box(std::move(children)), std::move(header));
}

// The button comes first in every state and waits while diagnoses holds any entry. Below it stands
// either the explanation, when there is no report, or the report itself.
WidgetBox diagnostics_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto children = widgets(row(widgets(
      waiting_button(!pane.diagnoses.empty(), "settings.network.diagnostics", "Run diagnostics", keys::diagnostics_run),
      WidgetBox{})));
  if (!pane.diagnostics) {
    children.push_back(caption_text(
        "Checks NetworkManager state, address, gateway and DNS without sending traffic to a Kavo service."));
    return card_with_line("Connection diagnostics", line, section_box(std::move(children)));
  }
  const auto& report = *pane.diagnostics;
  children.push_back(value_row("NetworkManager", report.manager_state));
  children.push_back(value_row("Internet", connectivity_label(report.connectivity)));
  // The pairs hold pointers to the report's optional fields, so nothing is copied: the first
  // dereference reaches the optional and the second its text. A missing field drops its row,
  // whereas DNS below keeps its row and says "Not provided".
  for (const auto& [label, value] :
       {std::pair{"Device", &report.device}, {"Address", &report.address}, {"Gateway", &report.gateway}}) {
    if (*value) {
      children.push_back(value_row(label, **value));
    }
  }
  // Joined with a comma between servers only: two servers give "a, b", and one stands alone.
  std::string dns;
  for (const auto& server : report.dns) {
    dns += (dns.empty() ? "" : ", ") + server;
  }
  children.push_back(value_row("DNS", report.dns.empty() ? "Not provided" : dns));
  for (const auto& message : report.messages) {
    children.push_back(caption_text(message));
  }
  return card_with_line("Connection diagnostics", line, section_box(std::move(children)));
}

// Takes no status line, unlike most of the cards. Rows are keyed by connection name, the same keys
// seed() fills, so the toggle, its waiting state and the VPN Wendo button of a row all follow that
// name.
WidgetBox vpn_card(const NetworkFields& pane) {
  std::vector<WidgetBox> children;
  if (pane.vpn_connections.empty()) {
    children.push_back(caption_text("No VPN profiles yet. VPN Wendo can import WireGuard and OpenVPN configurations."));
    children.push_back(
        row(widgets(WidgetBox{}, button("settings.network.vpn.wendo.open", "Open VPN Wendo", keys::vpn_wendo_open))));
  } else {
    // The toggle's state key is also the key asked of working_on, so a change to one connection
    // leaves the other toggles usable.
    for (const auto& vpn : pane.vpn_connections) {
      children.push_back(row(
          widgets(list_text(vpn.name),
                  WidgetBox{},
                  button("settings.network.vpn.wendo." + vpn.name, "Open VPN Wendo", keys::vpn_wendo(vpn.name)),
                  waiting_toggle(
                      pane.working_on(keys::vpn(vpn.name)), "settings.network.vpn." + vpn.name, keys::vpn(vpn.name)))));
    }
    children.push_back(
        caption_text("Connect here day to day. Use VPN Wendo only for imports, DNS, routing, and kill-switch rules."));
  }
  return card_box("VPN", section_box(std::move(children)));
}

// A switch whose change a worker is carrying out holds its new position,
// disabled, until the answer comes.
WidgetBox radio_toggle(const NetworkFields& pane, PowerSwitch which, std::string id, std::string_view key) {
  return waiting_toggle(switch_changing(pane, which), std::move(id), key);
}

// The switch writes only its own key. Its effect on the Wi-Fi card comes through
// radio.airplane_mode, which wifi_radio_on() and wifi_switch() read.
WidgetBox airplane_card(const NetworkFields& pane) {
  return card_box_with_description(
      "Airplane mode",
      radio_toggle(pane, PowerSwitch::airplane_mode, "settings.network.airplane", keys::airplane_mode),
      section_box(widgets(caption_text("Disables Wi-Fi and mobile broadband together."))));
}

} // namespace

// A name without a buffer does not fail here: null is passed on and a field is still returned. The
// buffer has to be in secret_buffers under exactly this name for the field to be tied to it.
kavo_ui::TextInput secret_input(const NetworkFields& pane,
                                const std::string& buffer_name,
                                std::string_view widget_id,
                                std::string_view placeholder,
                                bool with_initial_value) {
  auto found = pane.secret_buffers.find(buffer_name);
  return secret_field(
      found != pane.secret_buffers.end() ? found->second : nullptr, widget_id, placeholder, with_initial_value);
}

// The enumerator's number is the slot in switch_changes, so the array needs a slot for each
// PowerSwitch value. A filled slot means the change has not been answered yet.
bool switch_changing(const NetworkFields& pane, PowerSwitch which) {
  return pane.switch_changes[static_cast<std::size_t>(which)].has_value();
}

// Const, so building the page changes nothing in the pane: each card reads the fields as sync()
// left them. The order of the calls is the order of the cards on the page.
std::unique_ptr<kavo_ui::Widget> NetworkPane::view() const {
  auto cards = widgets(internet_card(*this, line_in(NetworkCard::internet)),
                       wifi_card(*this, line_in(NetworkCard::wifi)),
                       enterprise_card(*this, line_in(NetworkCard::enterprise)),
                       wired_card(*this, line_in(NetworkCard::wired)),
                       profiles_card(*this, line_in(NetworkCard::profiles)),
                       diagnostics_card(*this, line_in(NetworkCard::diagnostics)),
                       vpn_card(*this),
                       airplane_card(*this),
                       hotspot_card(*this, line_in(NetworkCard::hotspot)));
  // Added after the list is built because it depends on the hardware; the other cards are there on
  // every machine, even if one has only a short note to show.
  if (radio.mobile_present) {
    cards.push_back(mobile_card(*this, line_in(NetworkCard::mobile)));
  }
  return section_box_wide(std::move(cards));
}

// Any number outside 1 to 4, zero included, reads as not checked. internet_card tests for 2
// directly, so that number and its text belong together.
std::string_view connectivity_label(os_actions::network::Connectivity connectivity) {
  switch (connectivity) {
  case 1:
    return "Offline";
  case 2:
    return "Sign-in required";
  case 3:
    return "Limited connectivity";
  case 4:
    return "Connected to the internet";
  default:
    return "Connectivity not checked";
  }
}

// The suffix tells profiles of the same name apart in the dropdowns: "Home" with a uuid starting
// 1b4e28ba-2fa1 becomes "Home · 1b4e28ba". seed() stores this same text as the chosen profile, so
// a change of format must reach both places through this function.
std::string profile_label(const os_actions::network::SavedProfile& profile) {
  // The uuid's first 8 characters; uuids are ASCII.
  return profile.name + " · " + profile.uuid.substr(0, 8);
}

} // namespace settings::panes
