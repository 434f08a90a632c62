// The cards of networks set up with a form: Enterprise Wi-Fi, the Wi-Fi
// hotspot with its QR code, and mobile broadband.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"
#include "panes/network/network_widgets.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/qr_widget.hpp>
#include <os_actions/network_setup.hpp>

#include <array>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::boxed;
using namespace network_widgets;

// Closed, open: each button keeps one width whatever it says.
constexpr std::array<std::string_view, 2> enterprise_labels = {"Set up enterprise", "Close enterprise setup"};
// Indexed by hotspot_qr_shown in hotspot_card, where false is 0 and true is 1, so the text for the
// hidden state has to stay first.
constexpr std::array<std::string_view, 2> qr_labels = {"Share QR", "Hide QR"};

// One key serves as both of entry's leading arguments, so an input made here goes by the same name
// as its state value. The proxy input of the policy editor differs: it calls entry directly with
// an empty first argument.
WidgetBox bound_entry(std::string_view key, std::string_view placeholder) {
  return entry(key, key, placeholder);
}

// The options are taken by value and moved into the dropdown, which then owns them. The state key
// doubles as the widget id, so renaming the key renames the id as well.
WidgetBox choice_with_id(std::vector<std::string> options, std::string_view key, std::string_view placeholder) {
  return boxed(kavo_ui::Dropdown(std::move(options), std::string(key)).with_placeholder(placeholder).with_id(key));
}

// The QR code of the form as last read, and its caption; nothing when the
// form does not make one.
void push_hotspot_qr(const NetworkFields& pane, std::vector<WidgetBox>& children) {
  // The form is checked anew each time the card is built, with the name and band the pane holds at
  // that moment. A form that does not pass adds no widget and no message here.
  auto configuration = validate_hotspot_form(pane, pane.hotspot_name, pane.hotspot_band);
  if (!configuration) {
    return;
  }
  // A valid form can still yield no payload, so this is a second gate. Both pushes come after it,
  // which keeps the caption from ever standing without its code.
  auto payload = configuration->qr_payload();
  if (!payload) {
    return;
  }
  children.push_back(boxed(kavo_ui::QrWidget(payload->view())));
  children.push_back(caption_text("Scan to join. The QR code contains the hotspot password."));
}

} // namespace

// The form exists only while enterprise_open is set, but the button that opens and closes it is
// added in both states, so the card can always be folded back.
WidgetBox enterprise_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto children = widgets(caption_text(
      "Use an enterprise network for PEAP, TTLS, or EAP-TLS sign-in. Server certificate validation is mandatory."));
  if (pane.enterprise_open) {
    // The option texts are themselves the stored values. NetworkPane::seed() writes "PEAP" here
    // and "MSCHAPv2" for the inner method, so a renamed option has to be renamed there too.
    children.push_back(setting_row_fixed("Method", choice({"PEAP", "TTLS", "TLS"}, keys::enterprise_method, "PEAP")));
    children.push_back(setting_row_fixed("Inner authentication",
                                         choice({"MSCHAPv2", "PAP", "CHAP"}, keys::enterprise_phase2, "MSCHAPv2")));
    // Only the first element spells out std::pair: the loop deduces the list's type from it, and
    // the bare braces that follow convert to that type. Remove it and the list no longer compiles.
    for (auto [key, placeholder] : {std::pair{keys::enterprise_profile, "Profile name"},
                                    {keys::enterprise_client_cert, "Client certificate path (TLS)"},
                                    {keys::enterprise_private_key, "Private key path (TLS)"},
                                    {keys::enterprise_ssid, "Network name (SSID)"},
                                    {keys::enterprise_identity, "Username / identity"},
                                    {keys::enterprise_anonymous, "Anonymous identity (optional)"},
                                    {keys::enterprise_ca, "Absolute path to CA certificate"}}) {
      children.push_back(bound_entry(key, placeholder));
    }
    // The button waits for as long as ca_chooser_rx holds a value. NetworkPane::sync() calls
    // drain_ca_chooser() before its other handlers.
    children.push_back(row(widgets(waiting_button(pane.ca_chooser_rx.has_value(),
                                                  "settings.network.enterprise.ca.choose",
                                                  "Choose CA certificate…",
                                                  keys::enterprise_ca_choose),
                                   WidgetBox{})));
    // The password goes through the pane's own buffer and not through a state key like the inputs
    // above, which is why seed() has no entry for it.
    children.push_back(boxed(secret_field(pane.enterprise_password, "network.enterprise.password", "Password", true)));
    children.push_back(row(widgets(
        button("settings.network.enterprise.connect", "Save and connect", keys::enterprise_connect), WidgetBox{})));
  }
  children.push_back(row(widgets(button("settings.network.enterprise.editor",
                                        enterprise_labels[pane.enterprise_open],
                                        keys::enterprise_editor,
                                        enterprise_labels),
                                 WidgetBox{})));
  return card_with_line("Enterprise Wi-Fi", line, section_box(std::move(children)));
}

// The status row and the device list follow radio.hotspot, the state the pane holds, while the
// toggle is bound to keys::hotspot and waits during a change. The two can therefore differ until
// the change is answered.
WidgetBox hotspot_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto children = widgets(
      value_row("Status", pane.radio.hotspot ? "Active" : "Off"),
      bound_entry(keys::hotspot_ssid, "Hotspot name"),
      boxed(secret_field(pane.hotspot_password, "network.hotspot.password", "Password · at least 8 characters", true)),
      setting_row_fixed("Band", choice_with_id({"Automatic", "2.4 GHz", "5 GHz"}, keys::hotspot_band, "Automatic")),
      row(widgets(waiting_button(pane.working_on(keys::hotspot_apply),
                                 "settings.network.hotspot.apply",
                                 "Apply and start",
                                 keys::hotspot_apply),
                  button("settings.network.hotspot.qr", qr_labels[pane.hotspot_qr_shown], keys::hotspot_qr, qr_labels),
                  WidgetBox{})));
  // Depends only on the QR flag, not on the radio, so the code can be shown for a filled-in form
  // while the hotspot is off.
  if (pane.hotspot_qr_shown) {
    push_hotspot_qr(pane, children);
  }
  // The device rows are tied to the running hotspot, so clients still in the list are not shown
  // once it is off.
  if (pane.radio.hotspot) {
    children.push_back(value_row("Connected devices", std::to_string(pane.hotspot_clients.size())));
    for (const auto& client : pane.hotspot_clients) {
      // The test is for the presence of a reading, not its value: -52 becomes "-52 dBm", and a
      // client without a reading keeps its row with "signal unknown".
      children.push_back(
          value_row(client.label,
                    client.signal_dbm ? std::to_string(*client.signal_dbm) + " dBm" : std::string("signal unknown")));
    }
    children.push_back(caption_text("Client names are not guessed from traffic. Turn the hotspot off to disconnect "
                                    "every client immediately."));
  }
  return card_with_line(
      "Wi-Fi hotspot",
      line,
      section_box(std::move(children)),
      waiting_toggle(switch_changing(pane, PowerSwitch::hotspot), "settings.network.hotspot", keys::hotspot));
}

// NetworkPane::view() adds this card only when radio.mobile_present is set. It holds two separate
// forms, one for the carrier profile and one for the SIM, each with its own button.
WidgetBox mobile_card(const NetworkFields& pane, const std::optional<std::string>& line) {
  auto children = widgets(
      caption_text("Create the carrier profile through NetworkManager. The APN is supplied by your carrier."),
      bound_entry(keys::mobile_profile, "Profile name"),
      bound_entry(keys::mobile_apn, "Access point name (APN)"),
      row(widgets(button("settings.network.mobile.create", "Create profile", keys::mobile_create), WidgetBox{})),
      caption_text("If the SIM is locked, enter its PIN. It is sent directly to ModemManager over the system bus and "
                   "is never saved."));
  // The check also guards front() below, which has no meaning on an empty list. The first SIM's
  // label is what seed() stores under the same key, so the dropdown and the state start out
  // agreeing.
  if (!pane.mobile_sims.empty()) {
    std::vector<std::string> labels;
    for (const auto& sim : pane.mobile_sims) {
      labels.push_back(sim.label);
    }
    children.push_back(setting_row_fixed("SIM", choice(labels, keys::mobile_sim, pane.mobile_sims.front().label)));
  }
  // The PIN is held in the pane's buffer like the passwords, so it has no state key among those
  // seed() fills.
  children.push_back(boxed(secret_field(pane.mobile_pin, "network.mobile.pin", "SIM PIN", true)));
  children.push_back(
      row(widgets(button("settings.network.mobile.unlock", "Unlock SIM", keys::mobile_unlock), WidgetBox{})));
  return card_with_line("Mobile broadband",
                        line,
                        section_box(std::move(children)),
                        waiting_toggle(switch_changing(pane, PowerSwitch::mobile_broadband),
                                       "settings.network.mobile",
                                       keys::mobile_broadband));
}

} // namespace settings::panes
