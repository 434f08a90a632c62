// Hotspot, carrier profile and enterprise Wi-Fi over the device's "network"
// section:
//   {"hotspot": {"ssid", "band", "password"},            the last configuration
//    "mobile_profiles": [{"name", "apn"}, …],
//    "enterprise_profiles": [{"name", "ssid", "identity", "anonymous_identity",
//                             "ca_certificate", "method", "phase2",
//                             "client_certificate", "private_key"}, …]}
// The enterprise password is checked for presence only and never stored.

#include <os_actions/network_setup.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>

namespace os_actions::network {
namespace {

constexpr std::string_view service = "network";
// The limit counts bytes, not characters, as the 802.11 standard does for an SSID. A name of 17
// two-byte UTF-8 letters takes 34 bytes and is too long.
constexpr std::size_t longest_ssid = 32;
constexpr std::size_t shortest_passphrase = 8;
constexpr std::size_t longest_passphrase = 63;
// Applies to each list that append_kept writes, so mobile and enterprise profiles are counted
// separately.
constexpr std::size_t kept_profiles = 100;

bool printable_ascii(std::string_view text) {
  // Bytes of 0x80 and above fail whether char is signed or not: as negative values they are below
  // 0x20, as positive ones above 0x7e.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Appends `text` with a backslash before each character the WIFI: format
// reserves.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
}

// An absent value becomes null and not an empty text, so the stored profile keeps the two apart.
sim::Json optional_text(const std::optional<std::string>& text) {
  return text ? sim::Json(*text) : sim::Json();
}

// Appends without looking for an equal entry, so adding the same name twice keeps both. Past the
// limit the oldest entries are erased from the front; with 101 entries that is one.
void append_kept(sim::Json& section, std::string_view list, sim::Json entry) {
  auto& entries = section[std::string(list)];
  if (!entries.is_array()) {
    entries = sim::Json::array();
  }
  entries.push_back(std::move(entry));
  if (entries.size() > kept_profiles) {
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kept_profiles));
  }
}

} // namespace

// Both configure_hotspot and qr_payload call this first, so neither works with a name or password
// outside these limits.
Result HotspotConfiguration::validate() const {
  if (ssid.empty() || ssid.size() > longest_ssid) {
    return std::unexpected("the hotspot name must be 1 to 32 bytes long");
  }
  const auto passphrase = password.view();
  if (passphrase.size() < shortest_passphrase || passphrase.size() > longest_passphrase ||
      !printable_ascii(passphrase)) {
    return std::unexpected("the hotspot password must be 8 to 63 printable ASCII characters");
  }
  return {};
}

std::expected<secrets::SecretText, std::string> HotspotConfiguration::qr_payload() const {
  if (auto valid = validate(); !valid) {
    return std::unexpected(valid.error());
  }
  std::string payload;
  // Reserved up front so that no reallocation leaves a copy of the password.
  payload.reserve(32 + 2 * (ssid.size() + password.view().size()));
  payload += "WIFI:T:WPA;S:";
  // The name and password must be escaped, because a bare ';' would end the field early: the name
  // "a;b" is written as "a\;b".
  append_escaped(payload, ssid);
  payload += ";P:";
  append_escaped(payload, password.view());
  payload += ";;";
  return secrets::SecretText::take(std::move(payload));
}

Result configure_hotspot(const HotspotConfiguration& configuration) {
  if (auto valid = configuration.validate(); !valid) {
    return valid;
  }
  return sim::device().update(service, "configure_hotspot", [&](sim::Json& section) -> sim::Result {
    // Two members share a name: section["hotspot"] holds the configuration and is replaced whole,
    // while radio["hotspot"] below is the on/off flag. Configuring the hotspot therefore also
    // switches it on.
    section["hotspot"] = {{"ssid", configuration.ssid},
                          {"band", configuration.band},
                          {"password", std::string(configuration.password.view())}};
    auto& radio = section["radio"];
    if (!radio.is_object()) {
      radio = sim::Json::object();
    }
    radio["hotspot"] = true;
    return {};
  });
}

std::expected<std::optional<HotspotSettings>, std::string> get_hotspot_settings() {
  auto section = sim::device().read(service, "get_hotspot_settings");
  if (!section) {
    return std::unexpected(section.error());
  }
  auto hotspot = section->find("hotspot");
  if (hotspot == section->end() || !hotspot->is_object()) {
    // Never having been configured is a success with an empty optional; an error means that the
    // section could not be read. The stored password is not part of the result.
    return std::nullopt;
  }
  const auto band = sim::integer_member<HotspotBand>(*hotspot, "band").value_or(0);
  // A band above 2 is reported as 0, the same as a missing one.
  return HotspotSettings{sim::text_member(*hotspot, "ssid").value_or(""), band <= 2 ? band : HotspotBand{0}};
}

Result create_mobile_profile(std::string_view name, std::string_view apn) {
  return sim::device().update(service, "create_mobile_profile", [&](sim::Json& section) -> sim::Result {
    auto radio = section.find("radio");
    // Uses the same hardware test as set_mobile_broadband, so a profile can only be added where
    // mobile broadband can be switched.
    if (radio == section.end() || !radio->is_object() || !sim::flag_member(*radio, "mobile_present").value_or(false)) {
      return std::unexpected("mobile broadband is unavailable on this device");
    }
    append_kept(section, "mobile_profiles", {{"name", name}, {"apn", apn}});
    return {};
  });
}

// Adds a profile once all checks pass; a failed check returns before anything is appended. It does
// not touch "wifi_networks", so no listed network becomes active.
Result connect_enterprise_wifi(const EnterpriseConfiguration& configuration) {
  return sim::device().update(service, "connect_enterprise_wifi", [&](sim::Json& section) -> sim::Result {
    // Requiring a leading '/' rejects an empty path as well as a relative one.
    if (!configuration.ca_certificate.starts_with('/')) {
      return std::unexpected("an absolute CA certificate path is required");
    }
    // Only method 2 needs the certificate and key. For other methods they may be absent and are
    // then stored as null.
    if (configuration.method == 2 && (!configuration.client_certificate || !configuration.private_key)) {
      return std::unexpected("TLS needs both a client certificate and a private key");
    }
    if (configuration.ssid.empty()) {
      return std::unexpected("the network name is required");
    }
    append_kept(section,
                "enterprise_profiles",
                {{"name", configuration.profile_name},
                 {"ssid", configuration.ssid},
                 {"identity", configuration.identity},
                 {"anonymous_identity", optional_text(configuration.anonymous_identity)},
                 {"ca_certificate", configuration.ca_certificate},
                 {"method", configuration.method},
                 {"phase2", optional_text(configuration.phase2)},
                 {"client_certificate", optional_text(configuration.client_certificate)},
                 {"private_key", optional_text(configuration.private_key)},
                 {"with_password", !configuration.password.empty()}});
    return {};
  });
}

} // namespace os_actions::network
