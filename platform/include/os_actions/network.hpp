#pragma once
// Networking of the device: Wi-Fi, the wired adapter, the radios, saved
// connection profiles, VPN connections, the hotspot, the captive portal and
// connection diagnostics.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os_actions::network {

using Result = std::expected<void, std::string>;

// The wired adapter as the network service reports it. The device has a
// wired adapter when `interface` is present.
struct WiredState {
  std::optional<std::string> interface;
  // The active connection profile's name.
  std::optional<std::string> connection_name;
  std::optional<std::string> ipv4_address;
  // The adapter is switched on.
  bool enabled = false;

  friend bool operator==(const WiredState&, const WiredState&) = default;
};

// One visible Wi-Fi network.
struct WifiNetwork {
  std::string ssid;
  // A password is needed to join.
  bool secured = false;
  // The current connection.
  bool active = false;
  // 0 open, 1 WPA personal, 2 WPA3 personal.
  std::uint8_t security = 0;
  // 0 (weakest) to 4 (strongest).
  std::uint8_t signal = 0;

  friend bool operator==(const WifiNetwork&, const WifiNetwork&) = default;
};

// The radio switches, and whether the device has mobile broadband hardware.
struct RadioState {
  bool airplane_mode = false;
  bool mobile_broadband = false;
  bool hotspot = false;
  bool mobile_present = false;

  friend bool operator==(const RadioState&, const RadioState&) = default;
};

// A saved connection profile.
struct SavedProfile {
  std::string name;
  std::string uuid;
  // "802-11-wireless", "802-3-ethernet", "vpn" …
  std::string kind;
  bool autoconnect = false;

  friend bool operator==(const SavedProfile&, const SavedProfile&) = default;
};

struct Ipv4Settings {
  bool automatic = true;
  // "192.0.2.10/24" …
  std::vector<std::string> addresses;
  std::optional<std::string> gateway;
  std::vector<std::string> dns;

  friend bool operator==(const Ipv4Settings&, const Ipv4Settings&) = default;
};

enum class Metered : std::uint8_t { automatic = 0, metered = 1, unmetered = 2 };
enum class MacPolicy : std::uint8_t { permanent = 0, random = 1, stable = 2 };

// What a profile's settings say; a part that cannot be read is absent.
struct ProfileSettings {
  std::optional<Ipv4Settings> ipv4;
  std::optional<Metered> metered;
  std::optional<MacPolicy> mac;
  // The automatic proxy URL; present and empty when none is set.
  std::optional<std::string> proxy;

  friend bool operator==(const ProfileSettings&, const ProfileSettings&) = default;
};

// A new automatic proxy: none, or the URL of a proxy auto-configuration file.
struct ProxyChange {
  std::optional<std::string> url;

  friend bool operator==(const ProxyChange&, const ProxyChange&) = default;
};

// The policy values to change; an absent one stays as it is.
struct PolicyPatch {
  std::optional<Metered> metered;
  std::optional<MacPolicy> mac_policy;
  std::optional<ProxyChange> proxy;

  friend bool operator==(const PolicyPatch&, const PolicyPatch&) = default;
};

struct VpnConnection {
  std::string name;
  bool active = false;

  friend bool operator==(const VpnConnection&, const VpnConnection&) = default;
};

struct HotspotClient {
  std::string label;
  std::optional<std::int32_t> signal_dbm;

  friend bool operator==(const HotspotClient&, const HotspotClient&) = default;
};

// The connection check: 0 not checked, 1 offline, 2 behind a captive portal,
// 3 limited, 4 connected to the internet.
using Connectivity = std::uint8_t;

struct ConnectionDiagnostics {
  std::string manager_state;
  Connectivity connectivity = 0;
  std::optional<std::string> device;
  std::optional<std::string> address;
  std::optional<std::string> gateway;
  std::vector<std::string> dns;
  std::vector<std::string> messages;

  friend bool operator==(const ConnectionDiagnostics&, const ConnectionDiagnostics&) = default;
};

// Every call fails with the service's error text.
std::expected<std::vector<WifiNetwork>, std::string> list_wifi_networks();
std::expected<bool, std::string> get_wifi();
Result set_wifi(bool enabled);
// Joins the network; a secured one needs its password.
Result connect_wifi(std::string_view ssid, const std::optional<std::string>& password);

// All texts absent and `enabled` false when the device has no wired adapter.
std::expected<WiredState, std::string> get_wired();
// Fails when the device has no wired adapter.
Result set_wired(bool enabled);

std::expected<RadioState, std::string> get_radio_state();
Result set_airplane_mode(bool enabled);
Result set_hotspot(bool enabled);
// Fails when the device has no mobile broadband hardware.
Result set_mobile_broadband(bool enabled);

std::expected<Connectivity, std::string> get_connectivity();

std::expected<std::vector<SavedProfile>, std::string> list_saved_network_profiles();
std::expected<ProfileSettings, std::string> connection_profile_settings(std::string_view uuid);
Result set_network_autoconnect(std::string_view uuid, bool autoconnect);
Result forget_network_profile(std::string_view uuid);
// Replaces the profile's IPv4 settings; refuses addresses the service cannot parse.
Result configure_ipv4(std::string_view uuid, const Ipv4Settings& ipv4);
// Changes the values the patch carries; an empty patch changes nothing.
Result configure_connection_policy_patch(std::string_view uuid, const PolicyPatch& patch);

std::expected<std::vector<VpnConnection>, std::string> list_vpn_connections();
Result set_vpn_connection(std::string_view name, bool active);

std::expected<std::vector<HotspotClient>, std::string> list_hotspot_clients();

// The sign-in address of the captive portal the device is behind.
std::expected<std::string, std::string> captive_portal_uri();

std::expected<ConnectionDiagnostics, std::string> connection_diagnostics();

} // namespace os_actions::network
