// The Network pane's sync: worker results, the first seed, the request from
// the cell, and the handlers in their order.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/network_view.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <algorithm>
#include <array>

namespace settings::panes {
namespace {

namespace net = os_actions::network;
namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

// Two things must hold: the lookup finds an entry, and that entry carries a value. A key that
// exists but is empty counts as absent.
bool present(const StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  return value && value->has_value();
}

// Leaves a value that is already in the document alone, so seeding does not overwrite what was
// recorded there earlier.
void put_if_absent(StateDocument& document, std::string_view key, kavo_ui::ScalarValue value) {
  if (!present(document, key)) {
    put_state(document, key, std::move(value));
  }
}

// These texts must match the options of the "Metered" dropdown in push_policy_editor letter for
// letter, as seed() stores them as its choice. The automatic case breaks out to the final return,
// which also covers a value outside the enumerators.
std::string_view metered_label(net::Metered metered) {
  switch (metered) {
  case net::Metered::metered:
    return "Metered";
  case net::Metered::unmetered:
    return "Unmetered";
  case net::Metered::automatic:
    break;
  }
  return "Automatic";
}

// Bound to the "Wi-Fi address" options in the same way as metered_label is to its dropdown; stable
// shares the fallback return.
std::string_view mac_label(net::MacPolicy policy) {
  switch (policy) {
  case net::MacPolicy::permanent:
    return "Permanent hardware address";
  case net::MacPolicy::random:
    return "Random each connection";
  case net::MacPolicy::stable:
    break;
  }
  return "Stable per network";
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

// The key an operation's control records, and the value it records there.
std::pair<std::string_view, bool> request_entry(const NetworkOperation& operation) {
  using namespace network_operation;
  // The lambda names its return type because its branches return braced lists, from which no type
  // can be deduced.
  return std::visit(
      [](const auto& variant) -> std::pair<std::string_view, bool> {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, Refresh>) {
          return {keys::refresh, true};
        } else if constexpr (std::is_same_v<T, SetWifiEnabled>) {
          return {keys::wifi_enabled, variant.enabled};
        } else if constexpr (std::is_same_v<T, SetWiredEnabled>) {
          return {keys::wired_enabled, variant.enabled};
        } else if constexpr (std::is_same_v<T, SetAirplaneMode>) {
          return {keys::airplane_mode, variant.enabled};
        } else if constexpr (std::is_same_v<T, SetHotspot>) {
          return {keys::hotspot, variant.enabled};
        } else if constexpr (std::is_same_v<T, SetMobileBroadband>) {
          return {keys::mobile_broadband, variant.enabled};
        } else {
          // Takes every operation not named above, so a new alternative in the variant needs its
          // own branch before this one or it would run diagnostics.
          return {keys::diagnostics_run, true};
        }
      },
      operation);
}

} // namespace

// The order carries meaning: worker results come first so that the seed and the handlers see
// current fields, then the seed, then the outside request, then the handlers, and sync_content()
// last so that it sees what they changed.
void NetworkPane::sync(StateDocument& frame_document, kavo_ui::SyncContext& context) {
  StateDocument& document = working_document(frame_document);
  drain_ca_chooser(document);
  take_works(document);
  take_switch_answers(document);
  take_readings(document);
  take_diagnoses();
  // Seeding waits until the results above are taken, and the flag is cleared so that later syncs
  // do not reset button flags and form texts.
  if (seed_pending) {
    seed(document);
    seed_pending = false;
  }
  // Goes before the handlers because it writes the same keys the page's own controls write.
  take_request(document);
  set_switches(document);
  vpn_rows(document);
  profile_switches(document);
  share_profiles(document);
  hotspot_form(document);
  choose_profiles(document);
  apply_ipv4(document);
  create_mobile_profile(document);
  toggle_advanced(document);
  toggle_enterprise_editor(document);
  run_diagnostics(document);
  apply_policy(document);
  unlock_sim(document);
  connect_enterprise(document);
  choose_ca(document);
  open_captive_portal(document);
  open_vpn_app(document);
  refresh(document);
  follow_open_row(document);
  // A copy, so both calls below work through the same list even if one of them changes the field.
  const auto networks = wifi_networks;
  connect_buttons(document, networks);
  join_buttons(document, networks);
  sync_content(document, context);
}

// Two kinds of write are mixed on purpose: put_if_absent keeps a switch or choice already in the
// document, while put_state sets button flags and fixed defaults whatever was there. The loops at
// the end must stay last, since they override values written earlier.
void NetworkPane::seed(StateDocument& document) {
  put_if_absent(document, keys::wifi_enabled, wifi_enabled);
  put_if_absent(document, keys::wired_enabled, wired.enabled);
  put_if_absent(document, keys::airplane_mode, radio.airplane_mode);
  put_if_absent(document, keys::hotspot, radio.hotspot);
  put_if_absent(document, keys::mobile_broadband, radio.mobile_broadband);
  for (const auto& row : vpn_connections) {
    put_if_absent(document, keys::vpn(row.name), row.active);
    put_state(document, keys::vpn_wendo(row.name), false);
  }
  put_state(document, keys::vpn_wendo_open, false);
  put_state(document, keys::hotspot_apply, false);
  put_state(document, keys::hotspot_qr, false);
  put_text_object(document, keys::hotspot_ssid, hotspot_name);
  put_state(document, keys::hotspot_band, hotspot_band);
  // Each pair holds a pointer to an optional uuid, hence the double dereference. With no profile
  // chosen, or a uuid that is no longer saved, nothing matches and the key stays unwritten.
  for (auto [key, chosen] : {std::pair{keys::advanced_profile, &wifi_profile}, {keys::ipv4_profile, &wired_profile}}) {
    auto profile = std::find_if(
        saved_profiles.begin(), saved_profiles.end(), [&](const auto& p) { return *chosen && p.uuid == **chosen; });
    if (profile != saved_profiles.end()) {
      put_if_absent(document, key, profile_label(*profile));
    }
  }
  for (auto key : {keys::mobile_profile,
                   keys::mobile_apn,
                   keys::enterprise_profile,
                   keys::enterprise_ssid,
                   keys::enterprise_identity,
                   keys::enterprise_anonymous,
                   keys::enterprise_ca,
                   keys::enterprise_client_cert,
                   keys::enterprise_private_key}) {
    put_text_object(document, key, "");
  }
  // A button's press is recorded as true, so each starts at false.
  for (auto key : {keys::mobile_create,
                   keys::mobile_unlock,
                   keys::enterprise_connect,
                   keys::enterprise_editor,
                   keys::enterprise_ca_choose,
                   keys::captive_portal_open,
                   keys::diagnostics_run,
                   keys::advanced}) {
    put_state(document, key, false);
  }
  put_state(document, keys::enterprise_method, "PEAP");
  put_state(document, keys::enterprise_phase2, "MSCHAPv2");
  if (!mobile_sims.empty()) {
    put_state(document, keys::mobile_sim, mobile_sims.front().label);
  }
  for (const auto& profile : saved_profiles) {
    const auto& uuid = profile.uuid;
    put_state(document, keys::profile("autoconnect", uuid), profile.autoconnect);
    put_state(document, keys::profile("forget", uuid), false);
    put_state(document, keys::profile("share", uuid), false);
    // A profile whose settings were not read still gets the three keys above, but none of the
    // policy or IPv4 keys.
    auto settings = profile_settings.find(uuid);
    if (settings == profile_settings.end()) {
      continue;
    }
    // Each setting is optional by itself. One that is missing is left unwritten, so no default
    // passes for a value that was read.
    if (settings->second.metered) {
      put_if_absent(document, keys::profile("metered", uuid), metered_label(*settings->second.metered));
    }
    if (settings->second.mac) {
      put_if_absent(document, keys::profile("mac", uuid), mac_label(*settings->second.mac));
    }
    if (settings->second.proxy) {
      put_text_object(document, keys::profile("proxy", uuid), *settings->second.proxy);
    }
    if (const auto& ipv4 = settings->second.ipv4) {
      put_if_absent(document, keys::ipv4(uuid, "automatic"), ipv4->automatic);
      put_text_object(document, keys::ipv4(uuid, "address"), joined(ipv4->addresses));
      put_text_object(document, keys::ipv4(uuid, "gateway"), ipv4->gateway.value_or(""));
      put_text_object(document, keys::ipv4(uuid, "dns"), joined(ipv4->dns));
    }
    put_state(document, keys::ipv4(uuid, "apply"), false);
  }
  put_state(document, keys::refresh, false);
  // An empty string stands for no open row, and follow_open_row() turns it back into an empty
  // optional.
  put_if_absent(document, keys::expanded, expanded_network.value_or(""));
  // Work a page before this one left running shows where it goes.
  for (const auto& change : switch_changes) {
    // Overrides the applied state written at the top: with Wi-Fi on and a change to off under way,
    // the key first gets true and ends as false.
    if (change) {
      put_state(document, switch_key(change->change().which), change->change().enabled);
    }
  }
  for (const auto& work : works) {
    // Work without a wanted value leaves its key as seeded.
    if (work.change().wanted) {
      put_state(document, work.change().key, *work.change().wanted);
    }
  }
}

// An outside request is turned into the state its control would record, so it goes through the
// same handlers as a click.
void NetworkPane::take_request(StateDocument& document) {
  auto request = take_request_of<NetworkOperation>();
  if (!request) {
    return;
  }
  auto [key, value] = request_entry(*request);
  put_state(document, key, value);
  // The handlers run here at once, ahead of sync()'s own calls to them later in the same pass.
  set_switches(document);
  refresh(document);
  run_diagnostics(document);
}

// A row opened from outside gets its password buffer, and the one closed
// wipes its own, as the pane's own opening does.
void NetworkPane::follow_open_row(StateDocument& document) {
  // Missing and empty text both mean that no row is open.
  auto text = read_state_text(document, ObjId::root(), keys::expanded);
  std::optional<std::string> open = text && !text->empty() ? text : std::nullopt;
  // Without this test set_expanded() would run on every sync, and a password being typed would
  // lose its buffer.
  if (open != expanded_network) {
    set_expanded(document, std::move(open));
  }
}

} // namespace settings::panes
