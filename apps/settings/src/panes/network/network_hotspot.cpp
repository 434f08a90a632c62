// The hotspot form: its validation into a configuration, the apply worker
// and the QR code's switch. The password is copied out of its field only
// into wiped storage.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <os_actions/network_setup.hpp>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

constexpr std::string_view hotspot_default_name = "Kavo Hotspot";
constexpr std::string_view hotspot_default_band = "Automatic";

net::HotspotBand band_of(std::string_view text) {
  if (text == "2.4 GHz") {
    return 1;
  }
  return text == "5 GHz" ? 2 : 0;
}

} // namespace

std::string_view hotspot_band_label(net::HotspotBand band) {
  switch (band) {
  case 1:
    return "2.4 GHz";
  case 2:
    return "5 GHz";
  default:
    return hotspot_default_band;
  }
}

std::expected<net::HotspotConfiguration, std::string>
validate_hotspot_form(const NetworkFields& pane, std::string_view name, std::string_view band) {
  if (!pane.hotspot_password) {
    return std::unexpected("hotspot password buffer is unavailable");
  }
  net::HotspotConfiguration configuration{
      std::string(name), secrets::SecretText::take(pane.hotspot_password->get()), band_of(band)};
  if (auto valid = configuration.validate(); !valid) {
    return std::unexpected(valid.error());
  }
  return configuration;
}

// An empty name is the default one; both values are kept for the QR code.
void NetworkPane::read_hotspot_form(const StateDocument& document) {
  auto name = read_state_text(document, ObjId::root(), keys::hotspot_ssid);
  hotspot_name = name && !name->empty() ? std::move(*name) : std::string(hotspot_default_name);
  hotspot_band =
      read_state_text(document, ObjId::root(), keys::hotspot_band).value_or(std::string(hotspot_default_band));
}

void NetworkPane::hotspot_form(StateDocument& document) {
  if (take_state_flag(document, keys::hotspot_apply)) {
    apply_hotspot(document);
  }
  if (take_state_flag(document, keys::hotspot_qr)) {
    read_hotspot_form(document);
    if (auto configuration = validate_hotspot_form(*this, hotspot_name, hotspot_band)) {
      hotspot_qr_shown = !hotspot_qr_shown;
    } else {
      say(NetworkCard::hotspot, configuration.error());
    }
    request_rebuild();
  }
}

// Configuring the hotspot runs NetworkManager, so it runs on a worker; the
// button waits meanwhile. Applying is no device-local operation: its outcome
// is the status line only.
void NetworkPane::apply_hotspot(StateDocument& document) {
  request_rebuild();
  if (working_on(keys::hotspot_apply)) {
    return;
  }
  read_hotspot_form(document);
  auto configuration = validate_hotspot_form(*this, hotspot_name, hotspot_band);
  if (!configuration) {
    say(NetworkCard::hotspot, configuration.error());
    return;
  }
  start_change(NetworkWork{.key = std::string(keys::hotspot_apply),
                           .card = NetworkCard::hotspot,
                           .told = change_told("Hotspot is active.", "Hotspot failed: "),
                           .take =
                               [](ChangeTarget target, const NetworkJobOutcome& end) {
                                 if (std::holds_alternative<network_job::Failed>(end)) {
                                   return;
                                 }
                                 target.pane.radio.hotspot = true;
                                 put_state(target.document, keys::hotspot, true);
                                 // Its clients are read with the rest of the live state.
                                 target.read_live = true;
                               }},
               "network-hotspot",
               [configuration = std::move(*configuration)] { return net::configure_hotspot(configuration); });
}

} // namespace settings::panes
