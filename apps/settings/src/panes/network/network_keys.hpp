/*
 * Gives the pane's handlers one shared spelling for each place in the state document, so that the
 * code writing a value and the code reading it meet under the same text. Fixed controls have
 * constants, while rows that exist once per network, VPN or profile get their key from the small
 * functions at the end. The same keys also name running work: a handler passes its control's key
 * to the work it starts, and working_on looks the work up by that key. Changing a text therefore
 * affects the document and the check for running work together.
 */
#pragma once
// The state keys of the Network pane's document and the texts its handlers
// show; each stands here once.

#include <string>
#include <string_view>

namespace settings::panes::network_keys {

// The module of the Network pane's warnings.
inline constexpr std::string_view log_module = "settings::panes::network";
// Why a worker's answer is missing: it ended without sending one.
inline constexpr std::string_view worker_stopped = "worker stopped";
// Why Wi-Fi cannot be turned on: airplane mode blocks its radio.
inline constexpr std::string_view wifi_blocked = "airplane mode is on; turn airplane mode off to use Wi-Fi";

// The connection types of saved profiles.
inline constexpr std::string_view wifi_kind = "802-11-wireless";
// Compared with a saved profile's kind to pick the wired profile, so it must match the connection
// type's text exactly.
inline constexpr std::string_view ethernet_kind = "802-3-ethernet";

// The switch keys are written by the pane too: take_reading puts the device's state under them,
// except for a switch that a worker is changing.
inline constexpr std::string_view wifi_enabled = "network.wifi_enabled";
inline constexpr std::string_view wired_enabled = "network.wired_enabled";
inline constexpr std::string_view airplane_mode = "network.airplane_mode";
inline constexpr std::string_view hotspot = "network.hotspot";
inline constexpr std::string_view mobile_broadband = "network.mobile_broadband";
inline constexpr std::string_view vpn_wendo_open = "network.vpn.wendo.open";
// Keys of buttons hold a flag that the handler takes with take_state_flag, whereas keys such as
// the SSID and band below hold text that stays.
inline constexpr std::string_view hotspot_apply = "network.hotspot.apply";
inline constexpr std::string_view hotspot_qr = "network.hotspot.qr";
inline constexpr std::string_view hotspot_ssid = "network.hotspot.ssid";
inline constexpr std::string_view hotspot_band = "network.hotspot.band";
inline constexpr std::string_view advanced_profile = "network.advanced.profile";
inline constexpr std::string_view ipv4_profile = "network.ipv4.profile";
inline constexpr std::string_view mobile_profile = "network.mobile.profile";
inline constexpr std::string_view mobile_apn = "network.mobile.apn";
inline constexpr std::string_view enterprise_profile = "network.enterprise.profile";
inline constexpr std::string_view enterprise_ssid = "network.enterprise.ssid";
inline constexpr std::string_view enterprise_identity = "network.enterprise.identity";
inline constexpr std::string_view enterprise_anonymous = "network.enterprise.anonymous";
// Filled by the form and also by the certificate chooser, whose button has the separate key
// enterprise_ca_choose.
inline constexpr std::string_view enterprise_ca = "network.enterprise.ca";
inline constexpr std::string_view enterprise_client_cert = "network.enterprise.client_cert";
inline constexpr std::string_view enterprise_private_key = "network.enterprise.private_key";
inline constexpr std::string_view mobile_create = "network.mobile.create";
inline constexpr std::string_view mobile_unlock = "network.mobile.unlock";
inline constexpr std::string_view enterprise_connect = "network.enterprise.connect";
inline constexpr std::string_view enterprise_editor = "network.enterprise.editor";
inline constexpr std::string_view enterprise_ca_choose = "network.enterprise.ca.choose";
inline constexpr std::string_view captive_portal_open = "network.captive_portal.open";
inline constexpr std::string_view diagnostics_run = "network.diagnostics.run";
inline constexpr std::string_view advanced = "network.advanced";
inline constexpr std::string_view enterprise_method = "network.enterprise.method";
inline constexpr std::string_view enterprise_phase2 = "network.enterprise.phase2";
// Holds the label of the chosen SIM, not its identifier; unlock_sim looks the label up among the
// known SIMs.
inline constexpr std::string_view mobile_sim = "network.mobile.sim";
inline constexpr std::string_view refresh = "network.refresh";
// Holds the SSID of the open Wi-Fi row, or empty text when none is open.
inline constexpr std::string_view expanded = "network.expanded";

// Returns an owned string, as the other builders do, so a caller that keeps only a string_view of
// the result is left with a dangling one.
inline std::string vpn(std::string_view name) {
  return "network.vpn." + std::string(name);
}
inline std::string vpn_wendo(std::string_view name) {
  return "network.vpn.wendo." + std::string(name);
}
inline std::string connect(std::string_view ssid) {
  return "network.connect." + std::string(ssid);
}
inline std::string join(std::string_view ssid) {
  return "network.join." + std::string(ssid);
}
// The part comes before the uuid: profile("autoconnect", "u1") gives
// "network.profile.autoconnect.u1".
inline std::string profile(std::string_view part, std::string_view uuid) {
  return "network.profile." + std::string(part) + "." + std::string(uuid);
}
// Here the uuid comes first, the reverse of profile(): ipv4("u1", "x") gives "network.ipv4.u1.x".
// Both arguments have the same type, so the compiler doesn't notice a swap.
inline std::string ipv4(std::string_view uuid, std::string_view part) {
  return "network.ipv4." + std::string(uuid) + "." + std::string(part);
}

} // namespace settings::panes::network_keys
