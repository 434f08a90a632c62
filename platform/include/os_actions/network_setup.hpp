#pragma once
// Networks set up with more than a switch: the hotspot the device hosts, the
// carrier profile of its modem and enterprise (802.1X) Wi-Fi.

#include <os_actions/network.hpp>
#include <secrets/secret_text.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace os_actions::network {

// The hotspot's band: 0 chosen by the service, 1 for 2.4 GHz, 2 for 5 GHz.
using HotspotBand = std::uint8_t;

struct HotspotConfiguration {
  std::string ssid;
  secrets::SecretText password;
  HotspotBand band = 0;

  // A name of 1 to 32 bytes and a WPA passphrase of 8 to 63 printable ASCII
  // characters; otherwise the reason.
  Result validate() const;
  // The text a phone's camera joins from:
  // "WIFI:T:WPA;S:{ssid};P:{password};;", with a backslash before every
  // `\`, `;`, `,`, `:` and `"`. It holds the password. Fails as `validate`.
  std::expected<secrets::SecretText, std::string> qr_payload() const;
};

// Stores the configuration and starts the hotspot with it.
Result configure_hotspot(const HotspotConfiguration& configuration);

// What the device keeps of the hotspot it was last configured with; its
// password stays with the device.
struct HotspotSettings {
  std::string ssid;
  HotspotBand band = 0;
  friend bool operator==(const HotspotSettings&, const HotspotSettings&) = default;
};

// None while the device has never been given a hotspot configuration.
std::expected<std::optional<HotspotSettings>, std::string> get_hotspot_settings();

// Creates the carrier's connection profile; the texts are taken as they are.
// Fails when the device has no mobile broadband hardware.
Result create_mobile_profile(std::string_view name, std::string_view apn);

// The EAP method: 0 PEAP, 1 TTLS, 2 TLS.
using EapMethod = std::uint8_t;

struct EnterpriseConfiguration {
  std::string profile_name;
  std::string ssid;
  std::string identity;
  std::optional<std::string> anonymous_identity;
  // The absolute path of the CA certificate the server's is checked against.
  std::string ca_certificate;
  EapMethod method = 0;
  // The inner authentication in lower case ("mschapv2", "pap", "chap").
  std::optional<std::string> phase2;
  std::optional<std::string> client_certificate;
  std::optional<std::string> private_key;
  secrets::SecretText password;
};

// Saves the profile and joins the network with it. Refuses a configuration
// without an absolute CA certificate path, and a TLS one without both a
// client certificate and a private key.
Result connect_enterprise_wifi(const EnterpriseConfiguration& configuration);

} // namespace os_actions::network
